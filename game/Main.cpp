// The rampline executable: the game's components are linked in and register themselves; the command line
// and the frame loop live in platform/app.
#include "platform/app/App.h"

int main(int argc, char** argv) {
    App::SetDefaultScene("MegaRamp");  // until the menu scene has its panels
    return App::Main(argc, argv);
}
