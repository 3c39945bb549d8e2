/*
 * Hands the arguments to brindlecote::run and exits with its result.
 */
#include "app/mode.hpp"

int main(int argc, char **argv) {
    return brindlecote::run(argc, argv);
}
