/*
 * Registers the ChildCameraPosition component under its type name.
 */
#include "presentation/ChildCameraPosition.h"

namespace Brumo {
RL_COMPONENT(ChildCameraPosition, "ChildCameraPosition");
}  // namespace Brumo
