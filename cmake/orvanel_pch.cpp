// The precompiled header needs a source file of its own to be built from.
