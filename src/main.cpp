// Process entry: takes the "-D" options off the command line, then calls the application's entry point.
#include "app/TalvessaApplication.hpp"

int main(int argc, char** argv) { return quorvane::app::TalvessaApplication::launch(argc, argv); }
