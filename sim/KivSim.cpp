// The simulated conference library.
