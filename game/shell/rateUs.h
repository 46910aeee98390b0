#pragma once
// A button component that opens the store's rating page.
#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class rateUs : public Component {
public:
    template <class V> void Fields(V&) {}
    static void Methods(MethodTable<rateUs>& m) { m("Rate", &rateUs::Rate); }
    void Rate();
};
