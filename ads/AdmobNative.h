#pragma once
// A native ad view: fills its widgets from the facade's native ad of its size when it is enabled, and
// registers each widget with the ad (a registration the SDK reports as failed is tried once more).
#include <memory>

#include "platform/core/Component.h"
#include "platform/data/Registry.h"

class Image;
class Text;
namespace Sdk {
class NativeAd;
}

namespace Orvel {

class AdmobNative : public Component {
public:
    enum class NativeAdTYpe { Native_Small = 0, Native_Med = 1, Native_Large = 2 };
    Ref<Image> adIcon, BodyImage, adChoices;
    Ref<Text> adHeadline, adCallToAction, adAdvertiser;
    NativeAdTYpe _Type = NativeAdTYpe::Native_Small;
    static inline Ref<AdmobNative> Instance;

    template <class V> void Fields(V& v) {
        v("adIcon", adIcon);
        v("BodyImage", BodyImage);
        v("adChoices", adChoices);
        v("adHeadline", adHeadline);
        v("adCallToAction", adCallToAction);
        v("adAdvertiser", adAdvertiser);
        v("_Type", _Type);
    }
    void Awake() override;
    void OnEnable() override;
    void DisplayAd(const std::shared_ptr<Sdk::NativeAd>& ad);
    // Registrations that failed even when tried again, in the last DisplayAd.
    int failedRegistrations() const { return failed_; }

private:
    int failed_ = 0;
};

}  // namespace Orvel

RL_ENUM_NAMES(Orvel::AdmobNative::NativeAdTYpe, "Native_Small", "Native_Med", "Native_Large");
