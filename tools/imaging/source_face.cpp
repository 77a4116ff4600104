/*
 * Opens a font file through FreeType twice: first to count its faces, so that an index past the
 * end gets a message with the count, then for the face that is kept. Failures leave as exceptions,
 * and a face opened by then is released first.
 */
#include "imaging/source_face.hpp"

#include <new>
#include <stdexcept>

#include "format/shown_name.hpp"

namespace quilmar::imaging {
namespace {

std::string reason(FT_Error error) {
    switch (error) {
    case FT_Err_Cannot_Open_Resource:
        return "the file cannot be opened";
    case FT_Err_Unknown_File_Format:
        return "FreeType knows no font format of this file";
    default:
        return "FreeType error " + std::to_string(error);
    }
}

FT_Face open_face(FT_Library library, const std::string& path, long face_index) {
    FT_Face face = nullptr;
    const FT_Error error = FT_New_Face(library, path.c_str(), face_index, &face);
    // Lack of memory leaves as std::bad_alloc, so that a caller can tell it from a file that is no
    // font.
    if (error == FT_Err_Out_Of_Memory) {
        throw std::bad_alloc();
    }
    if (error != 0) {
        throw std::runtime_error("cannot open " + shown_name(path) +
                                 " as a font: " + reason(error));
    }
    return face;
}

} // namespace

SourceFace::SourceFace(FT_Library library, const std::string& path, long face_index) {
    // Index -1 only counts the faces of the file.
    FT_Face counted = open_face(library, path, -1);
    const long faces = counted->num_faces;
    FT_Done_Face(counted);
    // In a file of 2 faces, 1 is the last index that passes and 2 is refused here.
    if (face_index >= faces) {
        throw std::runtime_error(shown_name(path) + " holds " + std::to_string(faces) +
                                 (faces == 1 ? " face" : " faces") + ", so there is no face " +
                                 std::to_string(face_index) + " (faces count from 0)");
    }
    face_ = open_face(library, path, face_index);
    if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) {
        // The destructor does not run for an object whose constructor throws, so the face has to
        // be released here.
        FT_Done_Face(face_);
        face_ = nullptr;
        throw std::runtime_error(shown_name(path) + " has no Unicode character map");
    }
}

SourceFace::~SourceFace() {
    if (face_) {
        FT_Done_Face(face_);
    }
}

} // namespace quilmar::imaging
