# cmake -DMODULE=<file> -P RecordModule.cmake: writes <file>.sum, the record ModuleDirectory.cpp checks.
file(SIZE "${MODULE}" size)
file(SHA256 "${MODULE}" sha256)
file(WRITE "${MODULE}.sum" "size ${size}\nsha256 ${sha256}\n")
