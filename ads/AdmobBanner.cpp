/*
 * Runs two banner slots through one set of slot-based methods. Request creates a slot's view,
 * wires its events and loads it hidden; SetVisible shows or hides it; Release destroys it. When a
 * load succeeds, the AdmobHandler is asked to show again whatever banners the game wants. Setup
 * must come before a slot's first request, because the view takes its id, size and position when
 * it is created.
 */
#include "ads/AdmobBanner.h"

#include "ads/AdManager.h"
#include "ads/AdmobHandler.h"
#include "platform/app/Platform.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/sdk/MobileAds.h"

namespace Orvel {

RL_COMPONENT(AdmobBanner, "AdmobBanner");

void AdmobBanner::Awake() {
    if (!admobHandler) admobHandler = GetComponentInParent<AdmobHandler>();
}

void AdmobBanner::SetupBanner(const std::string& adId, const std::string& name, int bannerPos, BannerType type) {
    bannerAdID = adId;
    bannerName = name;
    bannerPosition = bannerPos;
    bannerType = type;
}

void AdmobBanner::SetupBanner02(const std::string& adId, const std::string& name, int bannerPos, BannerType type) {
    bannerAdID02 = adId;
    bannerName02 = name;
    bannerPosition02 = bannerPos;
    bannerType02 = type;
}

void AdmobBanner::Request(int slot) {
    // Slot 1 selects the first set of members, any other number the second. The reference lets the
    // code below write straight into the chosen slot.
    std::shared_ptr<Sdk::BannerView>& view = slot == 1 ? bannerView : bannerView02;
    bool& loaded = slot == 1 ? isBannerLoaded : isBannerLoaded02;
    if (view) {
        // A slot's view is made once. A view that has loaded stays; one whose load failed loads again.
        if (!loaded) view->LoadAd(AdManager::MakeRequest());
        return;
    }
    int& pos = slot == 1 ? adpos : adpos02;
    // A position outside 1..6 yields -1 and leaves the previous code in place. Position 3
    // (BottomLeft) yields 4.
    if (int code = PrimaryPositionCode(slot == 1 ? bannerPosition : bannerPosition02); code >= 0) pos = code;
    const BannerType type = slot == 1 ? bannerType : bannerType02;
    // The rectangle type has the same size in both slots. A simple banner is adaptive in slot 1
    // and of the standard size in slot 2.
    Sdk::AdSize size = type == BannerType::BannerRect ? Sdk::AdSize::MediumRectangle()
                       : slot == 1                    ? Sdk::AdSize::AnchoredAdaptive(800)
                                                      : Sdk::AdSize::Banner();
    view = Sdk::BannerView::Create(slot == 1 ? bannerAdID : bannerAdID02, size, static_cast<Sdk::AdPosition>(pos));
    Ref<AdmobBanner> self = this;
    // A raw pointer used only for comparison. Capturing the shared pointer in the view's own
    // handlers would make the view keep itself alive.
    Sdk::BannerView* sender = view.get();
    // Each handler checks that the view is still this slot's: a replaced view's events are ignored.
    auto mine = [self, slot, sender]() -> bool {
        return self && (slot == 1 ? self->bannerView.get() : self->bannerView02.get()) == sender;
    };
    view->OnBannerAdLoaded = [self, slot, mine] {
        if (!mine()) return;
        (slot == 1 ? self->isBannerLoaded : self->isBannerLoaded02) = true;
        Log::Info("ADMOB {} Loaded", slot == 1 ? self->bannerName : self->bannerName02);
        // A banner the game already wished to see shows as soon as it can.
        if (self->admobHandler) self->admobHandler->ShowBannersAgainAfterAppopen();
    };
    // Clearing the loaded flag is what makes the next Request load this same view again.
    view->OnBannerAdLoadFailed = [self, slot, mine](const Sdk::AdError&) {
        if (!mine()) return;
        (slot == 1 ? self->isBannerLoaded : self->isBannerLoaded02) = false;
        (slot == 1 ? self->isBannerShowing : self->isBannerShowing02) = false;
    };
    view->OnAdPaid = [](const Sdk::AdValue& v) { Log::Info("Banner view paid {} {}.", v.valueMicros, v.currencyCode); };
    view->OnAdImpressionRecorded = [] { Log::Info("Banner view recorded an impression."); };
    view->OnAdClicked = [] { Log::Info("Banner view was clicked."); };
    view->OnAdFullScreenContentOpened = [] { Log::Info("Banner view full screen content opened."); };
    // The view itself is kept, but it counts as not loaded, so the next Request loads it anew.
    view->OnAdFullScreenContentClosed = [self, slot, mine] {
        if (!mine()) return;
        (slot == 1 ? self->isBannerLoaded : self->isBannerLoaded02) = false;
        (slot == 1 ? self->isBannerShowing : self->isBannerShowing02) = false;
        Log::Info("ADMOB {} Closed", slot == 1 ? self->bannerName : self->bannerName02);
    };
    Log::Info("Loading banner ad.");
    // Comes after the handlers are attached, so that no answer can arrive unheard.
    view->LoadAd(AdManager::MakeRequest());
    view->Hide();
}

void AdmobBanner::SetVisible(int slot, bool show) {
    std::shared_ptr<Sdk::BannerView>& view = slot == 1 ? bannerView : bannerView02;
    // Without a view the showing flag stays untouched too; the call is not remembered for a view
    // created later.
    if (!view) return;
    (slot == 1 ? isBannerShowing : isBannerShowing02) = show;
    const std::string& name = slot == 1 ? bannerName : bannerName02;
    if (show) {
        Log::Info("ADMOB {} called for showing!", name);
        view->Show();
    } else {
        view->Hide();
        Log::Info("ADMOB {} called for hiding!", name);
    }
}

void AdmobBanner::Release(int slot) {
    std::shared_ptr<Sdk::BannerView>& view = slot == 1 ? bannerView : bannerView02;
    if (!view) return;
    Log::Info("Destroying banner view.");
    view->Destroy();
    // With the slot empty, late events of the destroyed view fail the mine() test and cannot set
    // the flags cleared below.
    view.reset();
    (slot == 1 ? isBannerLoaded : isBannerLoaded02) = false;
    (slot == 1 ? isBannerShowing : isBannerShowing02) = false;
}

void AdmobBanner::DestroyBannerAdObject() {
    Release(1);
    Release(2);
}

void AdmobBanner::LogResponseInfo1() {
    // An empty response is not logged.
    if (bannerView && !bannerView->ResponseInfo().empty()) Log::Info("{}", bannerView->ResponseInfo());
}
void AdmobBanner::LogResponseInfo2() {
    if (bannerView02 && !bannerView02->ResponseInfo().empty()) Log::Info("{}", bannerView02->ResponseInfo());
}

}  // namespace Orvel
