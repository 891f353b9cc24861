// The kit library.
