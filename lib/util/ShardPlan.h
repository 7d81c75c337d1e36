#pragma once
// Splits an input file of molecules into shards that start at record starts,
// so that each shard can be predicted on its own and the parts joined in
// order give what one run over the whole file gives.

#include <cstdint>
#include <functional>
#include <istream>
#include <vector>

namespace tarnel {

// How the input's records are told apart.
enum class RecordKind {
  csv,    // rows of a delimited table after its header row; quoted fields may hold line ends
  lines,  // one record per line (SMILES files)
  sd,     // records ended by a "$$$$" line
};

enum class ShardBy {
  bytes,    // shards of about equal size in bytes
  records,  // shards of about equal numbers of records
};

struct Shard {
  std::uint64_t begin = 0, end = 0;  // byte range [begin, end)
  long firstRecord = 0;              // records of the input before this shard
  long records = 0;
};

struct ShardPlan {
  std::uint64_t headerEnd = 0;  // bytes before the first record, read by every shard (a CSV's header row)
  std::uint64_t size = 0;
  long records = 0;
  std::vector<Shard> shards;
};

// Called with every byte of the input once, in order (for a checksum).
using ByteObserver = std::function<void(const char* data, std::size_t length)>;

// Reads `in` (seekable, at its start) to its end and splits it into `count`
// shards (count >= 1). Shards may be empty when there are fewer records than
// shards. Blank lines (and blank SD records) count as no record, as the
// readers skip them. Throws Fatal when the input cannot be read.
ShardPlan planShards(std::istream& in, RecordKind kind, char delimiter, int count, ShardBy by,
                     const ByteObserver& observe = nullptr);

}  // namespace tarnel
