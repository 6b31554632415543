// The main program: start-up sequence and event loop.
#pragma once

int norvel(int argc, char** argv);
