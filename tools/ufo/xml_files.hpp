// The XML files of a UFO: property lists (the .plist files) built as pugixml
// documents, and any document written durably to a file.
#pragma once

#include <string>

#include <pugixml.hpp>

namespace quilmar::ufo {

// The declaration and the `plist` element of a property list, returned to
// take the top-level value: a `dict`, to which the add_ functions append
// entries, or an `array`.
pugi::xml_node start_property_list(pugi::xml_document& document);

void add_string(pugi::xml_node dictionary, const std::string& key, const std::string& value);
void add_integer(pugi::xml_node dictionary, const std::string& key, long value);

// The document as the file `path`, synced to the disk. Throws
// std::runtime_error naming the file and the reason when it cannot be
// written.
void write_xml_file(const pugi::xml_document& document, const std::string& path);

// Syncs a directory's entries to the disk; throws like write_xml_file.
void sync_directory(const std::string& path);

} // namespace quilmar::ufo
