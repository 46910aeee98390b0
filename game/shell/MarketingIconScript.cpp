/*
 * Decides once, at Start, for all icons together: without an ad manager, or when its time check
 * says no, they are switched off.
 */
#include "game/shell/MarketingIconScript.h"

#include "ads/AdManager.h"

RL_COMPONENT(MarketingIconScript, "MarketingIconScript");

void MarketingIconScript::Start() {
    Orvel::AdManager* ads = Singleton<Orvel::AdManager>::Instance();
    const bool show = ads && ads->ShowAdsForTimeCheck();
    for (Ref<GameObject>& icon : marketingICONS)
        if (GameObject* g = icon.get()) g->SetActive(show);
}
