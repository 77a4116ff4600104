// Hands out code tree node indices during one tree build, highest first, so
// that every child gets a larger index than its parent and the last node
// made, the root, is entry 1.
#pragma once

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"

namespace quilmar {

class NodeAllocator {
  public:
    explicit NodeAllocator(int first_node) : next_node_(first_node) {}

    // The next free index. A build sets up exactly as many indices as it
    // asks for, so running out means the construction itself went wrong.
    int alloc_node() {
        if (next_node_ < 0) {
            fatal_error(msg::TREE_NODE_EXHAUSTED, HUFFMAN, __LINE__);
        }
        return next_node_--;
    }

  private:
    int next_node_;
};

} // namespace quilmar
