// Every fatal message of the system, each written once. The small
// differences between similar texts (full stops, exclamation marks) are
// part of the console contract and must stay as they are.
#pragma once

namespace quilmar::msg {

// Module QUILMAR: start-up and the input's frame.
inline constexpr const char* CANNOT_OPEN_INPUT = "Cannot open input file";
inline constexpr const char* INVALID_FONT_TYPE = "Invalid font type.";
inline constexpr const char* INVALID_FONT_HEADER = "Invalid font header.";
inline constexpr const char* UNEXPECTED_END_OF_INPUT = "Unexpected end of input file";
inline constexpr const char* ABORT = "Abort!";
inline constexpr const char* CANNOT_OPEN_OUTPUT = "Cannot open output file!";
inline constexpr const char* CANNOT_SETUP_OUTPUT_BUFFER = "Cannot setup output file buffer!";
inline constexpr const char* CANNOT_WRITE_OUTPUT = "Cannot write output file!";
// Any allocation the run cannot do without (the offset table, a batch, a
// table of the code, a name).
inline constexpr const char* MEMORY_ALLOCATION = "Memory allocation error.";

// Module QUILMAR: the two passes and completion.
inline constexpr const char* DATA_TOO_LONG = "Data too long";
inline constexpr const char* BAD_INPUT_GLYPH = "Error in the input data!";

// Module QUILMAR: the glyph encoder.
inline constexpr const char* COORDINATES_OUT_OF_BOUNDS = "Coordinates out of bounds";
inline constexpr const char* BAD_RECORD_COMMAND = "Error in the input data";

// Module HUFFMAN.
inline constexpr const char* TREE_NODE_EXHAUSTED = "Error occured while generating the binary tree";
inline constexpr const char* TREE_ALLOCATION = "Memory allocation error";
inline constexpr const char* CODE_TOO_LONG = "Code too long !";
inline constexpr const char* CODE_ALLOCATION = "Memory overflow !";

} // namespace quilmar::msg
