/*
 * Walks a face's character map once, in code order, and folds the codes into runs, extending the
 * last run or starting a new one.
 */
#include "imaging/character_coverage.hpp"

#include "imaging/source_face.hpp"

namespace quilmar::imaging {

std::vector<CoveredRun> character_coverage(const std::string& source, long face_index) {
    const FreeTypeLibrary library;
    const SourceFace face(library.get(), source, face_index);
    std::vector<CoveredRun> runs;
    FT_UInt glyph = 0;
    // The map's codes come in ascending order; glyph 0 ends it.
    for (FT_ULong code = FT_Get_First_Char(face.get(), &glyph); glyph != 0;
         code = FT_Get_Next_Char(face.get(), code, &glyph)) {
        const auto c = static_cast<uint32_t>(code);
        const toolkit::UnicodeBlock* block = toolkit::unicode_block_of(c);
        // The empty test must come first, as back() needs an element. Within one block, codes 65,
        // 66, 67 and 97 give the runs 65-67 and 97-97.
        if (runs.empty() || runs.back().last + 1 != c || runs.back().block != block) {
            runs.push_back({c, c, block});
        } else {
            runs.back().last = c;
        }
    }
    return runs;
}

} // namespace quilmar::imaging
