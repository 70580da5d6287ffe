// Entry point: the operator's window arrives with the application shell.
#include <cstdio>

int main() {
  std::puts("Vesperine: church live & projection");
  return 0;
}
