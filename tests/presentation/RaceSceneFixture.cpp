// The race tests' small track (tests/race/RaceFixture), built into this test program too: the cameras and
// markers here are checked in a real race scene.
#include "tests/race/RaceFixture.cpp"
