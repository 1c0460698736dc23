// dorv-cli: the command-line front end over the catalog engine.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    std::fprintf(stderr, "usage: dorv-cli COMMAND [ARGS...]\n");
    return 2;
  }
  return 2;
}
