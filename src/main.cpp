/*
 * Hands the command line to norvanta::run and returns its result as the exit status.
 */
#include "lib/lib.h"

int main(int argc, char** argv) { return norvanta::run(argc, argv); }
