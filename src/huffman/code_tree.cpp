// Builds the output's code tree from the byte counts of the re-encoded
// glyphs. Every step is fixed (the sort, which entry goes left, the node
// numbering and where each merged weight goes), so equal counts always give
// the same table, byte for byte, and with it the same output bits.
#include "huffman/code_tree.hpp"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "format/fatal_error.hpp"
#include "format/fatal_messages.hpp"
#include "huffman/node_allocator.hpp"

namespace quilmar {
namespace {

constexpr int LIST_SIZE = 256;
constexpr std::array<int, 8> SHELL_GAPS = {128, 64, 32, 16, 8, 4, 2, 1};

// The entries still to be merged, in order of non-decreasing weight, as three
// parallel arrays. A leaf entry holds its byte value and node 0; an entry for
// a node made earlier holds symbol 0 and the node's table index. Only the
// first `live` entries mean anything.
struct WorkList {
    std::vector<uint32_t> work_weights;
    std::vector<uint8_t> work_symbols;
    std::vector<uint8_t> work_nodes;
    int live = LIST_SIZE;
};

WorkList allocate_work_list() {
    try {
        WorkList list;
        list.work_weights.resize(LIST_SIZE);
        list.work_symbols.resize(LIST_SIZE);
        list.work_nodes.resize(LIST_SIZE);
        return list;
    } catch (const std::bad_alloc&) {
        fatal_error(msg::TREE_ALLOCATION, HUFFMAN, __LINE__);
    }
}

// A Shell sort over all 256 entries, leaves only. It is not stable, and the
// order it leaves among equal weights decides which of them goes left, so
// the gaps, the scan order and the strict comparison must stay as they are.
void sort_by_weight(WorkList& list) {
    auto& weights = list.work_weights;
    auto& symbols = list.work_symbols;
    for (int i = 0; i < LIST_SIZE; ++i) {
        symbols[i] = static_cast<uint8_t>(i);
        list.work_nodes[i] = 0;
    }
    for (const int gap : SHELL_GAPS) {
        for (int i = gap; i < LIST_SIZE; ++i) {
            for (int j = i - gap; j >= 0 && weights[j] > weights[j + gap]; j -= gap) {
                std::swap(weights[j], weights[j + gap]);
                std::swap(symbols[j], symbols[j + gap]);
            }
        }
    }
}

// Byte values that never occur get no leaf. The last entry always stays, so
// the list is never empty.
void drop_zero_weights(WorkList& list) {
    int zeros = 0;
    while (zeros < LIST_SIZE - 1 && list.work_weights[zeros] == 0) {
        ++zeros;
    }
    std::copy(list.work_weights.begin() + zeros, list.work_weights.end(),
              list.work_weights.begin());
    std::copy(list.work_symbols.begin() + zeros, list.work_symbols.end(),
              list.work_symbols.begin());
    list.live = LIST_SIZE - zeros;
}

// Where a merged weight goes among the entries behind the front pair, as the
// old position it is put in front of: before every entry of its weight when
// it equals the lightest remaining one, behind every entry of its weight
// otherwise.
int merged_position(const WorkList& list, uint32_t merged_weight) {
    const auto& weights = list.work_weights;
    const int n = list.live;
    if (n == 2 || weights[2] >= merged_weight) {
        return 2;
    }
    if (weights[n - 1] <= merged_weight) {
        return n;
    }
    int lo = 2;
    int hi = n - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (weights[mid] > merged_weight) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

// Drops the front pair of the first n entries and puts `merged` in front of
// old position p: entries 2 to p - 1 move two places forward, entries p to
// n - 1 one place.
template <typename T> void replace_front_pair(std::vector<T>& entries, int n, int p, T merged) {
    const auto front = entries.begin();
    std::copy(front + 2, front + p, front);
    std::copy(front + p, front + n, front + (p - 1));
    entries[p - 2] = merged;
}

// Joins the two lightest entries under a new node, the lighter (or, of two
// equal weights, the front one) on the left, and files the node back into
// the list by its weight.
void merge_front_pair(CodeTreeTable& table, WorkList& list, NodeAllocator& nodes) {
    const auto node = static_cast<uint8_t>(nodes.alloc_node());
    table.entries[node] = CodeNode{list.work_symbols[0], list.work_symbols[1], list.work_nodes[0],
                                   list.work_nodes[1]};
    const uint32_t merged_weight = list.work_weights[0] + list.work_weights[1];
    const int n = list.live;
    const int p = merged_position(list, merged_weight);
    replace_front_pair(list.work_weights, n, p, merged_weight);
    replace_front_pair(list.work_symbols, n, p, uint8_t{0});
    replace_front_pair(list.work_nodes, n, p, node);
    list.live = n - 1;
}

// Fewer than two byte values leave nothing to merge. One value b still needs
// a root for the decoder to walk: node 1 carries b on both sides. With no
// value at all the table holds no node.
int build_tree_without_merges(CodeTreeTable& table, const WorkList& list, uint32_t checksum) {
    if (list.work_weights[0] == 0) {
        table.set_header(0, checksum);
        return 1;
    }
    const uint8_t symbol = list.work_symbols[0];
    table.set_header(1, checksum);
    table.entries[1] = CodeNode{symbol, symbol, 0, 0};
    return 2;
}

} // namespace

int build_code_tree(CodeTreeTable& table, const ByteCounts& counters, uint32_t checksum) {
    WorkList list = allocate_work_list();
    std::copy(counters.begin(), counters.end(), list.work_weights.begin());
    sort_by_weight(list);
    drop_zero_weights(list);
    if (list.live < 2) {
        return build_tree_without_merges(table, list, checksum);
    }

    const int node_count = list.live - 1;
    table.set_header(static_cast<uint8_t>(node_count), checksum);
    NodeAllocator nodes(node_count);
    while (list.live >= 2) {
        merge_front_pair(table, list, nodes);
    }
    return node_count + 1;
}

} // namespace quilmar
