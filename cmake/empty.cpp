// Placeholder source for a subsystem library whose sources have not landed yet.
