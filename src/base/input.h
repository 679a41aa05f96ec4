#pragma once
// Reading whole lines from the keyboard or a file.
#include <cstdio>
#include <string>

// Reads one line without its newline. Returns false at end of input when nothing was read.
// A line of any length is consumed whole, so its tail never becomes the next line;
// only its first few kilobytes are kept, which is more than any field can hold.
bool read_input_line(std::FILE* stream, std::string& line);
