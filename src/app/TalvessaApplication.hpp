// The application class: the entry point `main` and the registration of the service's components.
#pragma once

namespace quorvane::app {

class TalvessaApplication {
 public:
  static int launch(int argc, char** argv);
};

}  // namespace quorvane::app
