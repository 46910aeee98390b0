// The rampline executable: the game's components are linked in and register themselves; the command line
// and the frame loop live in platform/app. The game opens on the splash (build index 0).
#include "platform/app/App.h"

int main(int argc, char** argv) {
    App::SetDefaultScene("Splash");
    return App::Main(argc, argv);
}
