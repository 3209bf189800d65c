#include "app/TalvessaApplication.hpp"

namespace quorvane::app {

int TalvessaApplication::launch(int, char**) { return 0; }

}  // namespace quorvane::app
