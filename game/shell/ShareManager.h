#pragma once
// Buttons of the pause and menu screens: share (a screenshot and a message with the store link), music on
// or off, a new mail message, the rating link, and a rewarded ad.
#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Registry.h"

class Toggle;

class ShareManager : public Component {
public:
    static constexpr const char* kShareImage = "sharedimg.png";
    std::string shareText = "If you like our game than kindly support us by sharing.";
    Ref<Toggle> soundToggle;
    bool soundOn = true;
    std::string emailAddress, emailSubject, emailBody;

    template <class V> void Fields(V& v) {
        v("shareText", shareText);
        v("soundToggle", soundToggle);
        v("emailAddress", emailAddress);
        v("emailSubject", emailSubject);
        v("emailBody", emailBody);
    }
    static void Methods(MethodTable<ShareManager>& m) {
        m("ShareApp", &ShareManager::ShareApp);
        m("ToggleSound", &ShareManager::ToggleSound);
        m("SendMail", &ShareManager::SendMail);
        m("OpenRateURL", &ShareManager::OpenRateURL);
        m("XReward", &ShareManager::XReward);
    }

    void Awake() override;
    void ShareApp();
    void ToggleSound();
    void SendMail();
    void OpenRateURL();
    void XReward();
    // Where the last share wrote its screenshot.
    std::string sharedImagePath() const;

private:
    Routine TakeSSAndShare();
    void ShowSound();
};
