#pragma once
// A random tip on a loading panel, drawn each time the panel shows. An empty list leaves the label empty.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Text;

class LoadingHints : public Component {
public:
    std::vector<std::string> hints;
    Ref<Text> hintText;

    template <class V> void Fields(V& v) {
        v("hints", hints);
        v("hintText", hintText);
    }
    void OnEnable() override;
};
