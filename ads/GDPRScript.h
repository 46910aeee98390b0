#pragma once
// The in-game privacy panel: the player accepts or rejects once; the answer is stored (and written to
// storage at once, whichever it is), handed to the secondary network as privacy metadata, and tells the
// facade that the panel is answered.
#include "platform/core/Component.h"
#include "platform/data/Registry.h"

namespace Orvel {

class GDPRScript : public Component {
public:
    Ref<GameObject> PrivacyPanel, LoadingPanel;
    template <class V> void Fields(V& v) {
        v("PrivacyPanel", PrivacyPanel);
        v("LoadingPanel", LoadingPanel);
    }
    static void Methods(MethodTable<GDPRScript>& m) {
        m("AcceptGdprButton", &GDPRScript::AcceptGdprButton);
        m("RejectGdprButton", &GDPRScript::RejectGdprButton);
        m("PrivacyLink", &GDPRScript::PrivacyLink);
    }
    void Awake() override;
    void AcceptGdprButton();
    void RejectGdprButton();
    void PrivacyLink();

private:
    void Answer(bool accept);
};

}  // namespace Orvel
