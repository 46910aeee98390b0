#pragma once
// Switches a CameraMove's dragging on and off (the finish view's drag area).
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class CameraMove;

class DragCamera : public Component {
public:
    Ref<CameraMove> cm;  // the "Camera-4-Orbit" object's CameraMove when not set
    template <class V> void Fields(V& v) { v("cm", cm); }
    static void Methods(MethodTable<DragCamera>& m) { m("EnableDrag", &DragCamera::EnableDrag); }
    void Start() override { StartRoutine(Begin()); }
    void EnableDrag(bool state);

private:
    Routine Begin();
};
