#include "lib/modo.hpp"

int main(int argc, char **argv) { return brindlecote::run(argc, argv); }
