#pragma once
// Cross-promotion icons: hidden until the ads' release date has been reached.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class MarketingIconScript : public Component {
public:
    std::vector<Ref<GameObject>> marketingICONS;
    template <class V> void Fields(V& v) { v("marketingICONS", marketingICONS); }
    void Start() override;
};
