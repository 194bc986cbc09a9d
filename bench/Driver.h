#pragma once

// Runs the whole benchmark and prints its tables; the exit status is not 0
// when a measurement could not be taken.
int RunDriver();
