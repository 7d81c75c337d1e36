/*
 * Cuts an input into shards by scanning it in chunks with a byte-driven state machine that reports
 * where each record or blank unit starts. planShards() sets a target for each cut and places the
 * cut at the first suitable start at or past it. Cutting by records takes two scans, one to count
 * and one to place; cutting by bytes takes one. Each shard ends where the next begins, so together
 * they cover everything after the header without gap or overlap.
 */
#include "ShardPlan.h"

#include <string>

#include "General.h"

namespace tarnel {

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Finds where the input's units (records, blank lines, the header) start and
// end, byte by byte, following the readers' rules for each kind.
class UnitScanner {
 public:
  // onUnit(start, isRecord) for each unit, in order.
  UnitScanner(RecordKind kind, char delimiter, std::function<void(std::uint64_t, bool)> onUnit)
      : kind_(kind), delimiter_(delimiter), onUnit_(std::move(onUnit)) {}

  // The state between bytes lives in the members, so a quoted field, a CR LF pair or a separator
  // line may be split across two calls.
  void feed(const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) put(data[i]);
  }

  void finish() {
    if (kind_ == RecordKind::csv) {
      if (pendingCr_) content('\r');
      if (inQuotes_ && !pendingQuote_) blank_ = false;  // an open quote: the reader gives the row with its error
    }
    // A last "$$$$" without a line end is settled here. It ends its unit and leaves start_ equal
    // to at_, so the next check reports no second one.
    if (kind_ == RecordKind::sd && lineBytes_ > 0) endSdLine();
    if (at_ > start_) endUnit(at_);
  }

  std::uint64_t headerEnd() const { return headerEnd_; }
  std::uint64_t bytes() const { return at_; }

 private:
  void put(char c) {
    ++at_;
    // bomAt_ counts the mark's bytes matched so far and equals at_ - 1 only while all earlier
    // bytes matched. On a mismatch the bytes held back are handed on as content, and the value 4
    // rules out another try; c itself then goes on to the switch.
    if (at_ <= 3 && bomAt_ == at_ - 1 && kind_ == RecordKind::csv) {
      // The CSV reader drops a UTF-8 byte order mark before the header.
      static const char bom[] = "\xEF\xBB\xBF";
      if (c == bom[at_ - 1]) {
        bomAt_ = at_;
        if (bomAt_ == 3) start_ = 3;
        return;
      }
      for (std::uint64_t i = 0; i < bomAt_; ++i) content(bom[i]);
      bomAt_ = 4;
    }
    switch (kind_) {
      case RecordKind::csv: putCsv(c); break;
      case RecordKind::lines:
        if (!isBlankChar(c)) blank_ = false;
        if (c == '\n') endUnit(at_);
        break;
      case RecordKind::sd: putSd(c); break;
    }
  }

  void putCsv(char c) {
    // A quote inside a quoted field may close it or be the first of a doubled pair, which only the
    // next byte tells. In "a""b" the second quote sets the flag, and the third clears it with the
    // field still open.
    if (pendingQuote_) {
      pendingQuote_ = false;
      if (c == '"') {
        blank_ = false;  // a quote written as two
        return;
      }
      inQuotes_ = false;
    }
    if (inQuotes_) {
      if (c == '"')
        pendingQuote_ = true;
      else if (!isBlankChar(c))
        blank_ = false;
      return;
    }
    // A CR is held until the next byte: with LF it ends the row, while alone it is content of the
    // field.
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') {
        endUnit(at_);
        return;
      }
      content('\r');
    }
    // A quote opens a quoted field only as the field's first byte; later in an unquoted field it
    // is plain content, so a line end after it still ends the row.
    if (c == '"' && fieldStart_) {
      inQuotes_ = true;
      fieldStart_ = false;
    } else if (c == delimiter_) {
      blank_ = false;  // two fields
      fieldStart_ = true;
    } else if (c == '\n') {
      endUnit(at_);
    } else if (c == '\r') {
      pendingCr_ = true;
    } else {
      content(c);
    }
  }

  void content(char c) {
    if (!isBlankChar(c)) blank_ = false;
    fieldStart_ = false;
  }

  void putSd(char c) {
    static const char separator[] = "$$$$";
    // Only the first four bytes are compared, so a line beginning with "$$$$" is a separator
    // whatever follows. The length test must come first, as it also bounds the index.
    if (lineBytes_ < 4 && c == separator[lineBytes_] && separatorSoFar_) {
      // still a separator line so far
    } else if (lineBytes_ < 4) {
      separatorSoFar_ = false;
    }
    ++lineBytes_;
    if (c == '\n') {
      endSdLine();
      return;
    }
    if (!isBlankChar(c)) lineBlank_ = false;
  }

  void endSdLine() {
    // The length matters at the end of the input: a last line of "$$" has matched so far but is
    // too short, and counts as content.
    const bool separator = separatorSoFar_ && lineBytes_ >= 4;
    if (!separator && !lineBlank_) blank_ = false;
    lineBytes_ = 0;
    lineBlank_ = true;
    separatorSoFar_ = true;
    if (separator) endUnit(at_);
  }

  // The next unit starts where this one ends, so units leave no gap between them. A CSV's rows up
  // to and including the header are not reported, which keeps them out of the record count.
  void endUnit(std::uint64_t end) {
    if (kind_ == RecordKind::csv && !headerSeen_) {
      // Blank rows before the header are skipped with it.
      if (!blank_) {
        headerSeen_ = true;
        headerEnd_ = end;
      }
    } else {
      onUnit_(start_, !blank_);
    }
    start_ = end;
    blank_ = true;
    inQuotes_ = pendingQuote_ = pendingCr_ = false;
    fieldStart_ = true;
  }

  RecordKind kind_;
  char delimiter_;
  std::function<void(std::uint64_t, bool)> onUnit_;
  std::uint64_t at_ = 0, start_ = 0, headerEnd_ = 0, bomAt_ = 0;
  bool blank_ = true;
  bool headerSeen_ = false;
  bool inQuotes_ = false, pendingQuote_ = false, pendingCr_ = false, fieldStart_ = true;
  std::size_t lineBytes_ = 0;
  bool lineBlank_ = true, separatorSoFar_ = true;
};

// part * k / count without overflowing for any file size.
std::uint64_t shareOf(std::uint64_t whole, int k, int count) {
  const auto n = static_cast<std::uint64_t>(count), i = static_cast<std::uint64_t>(k);
  // Splitting off the remainder keeps the large product away: for 11 in 3 parts, k = 2 gives 3 * 2
  // + 2 * 2 / 3 = 7, the same as 22 / 3.
  return whole / n * i + whole % n * i / n;
}

// Runs the scanner over the whole input; the observer sees every byte.
UnitScanner& scan(std::istream& in, UnitScanner& scanner, std::uint64_t size, const ByteObserver& observe) {
  // An earlier scan ends by reading past the end, and with failbit still set seekg() would not
  // move.
  in.clear();
  in.seekg(0, std::ios::beg);
  std::string buffer(1 << 20, '\0');
  while (in) {
    in.read(&buffer[0], static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    if (observe) observe(buffer.data(), got);
    scanner.feed(buffer.data(), got);
  }
  if (in.bad()) fatal("error while reading the input to split it into shards\n");
  scanner.finish();
  // The targets and the last shard's end rest on the size measured beforehand, so another byte
  // count would make the plan wrong.
  if (scanner.bytes() != size) fatal("the input changed while it was split into shards\n");
  return scanner;
}

}  // namespace

ShardPlan planShards(std::istream& in, RecordKind kind, char delimiter, int count, ShardBy by,
                     const ByteObserver& observe) {
  if (count < 1) fatal("the number of shards must be at least 1\n");
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (!in || end < 0) fatal("the input cannot be split into shards: it is not a seekable file\n");
  ShardPlan plan;
  plan.size = static_cast<std::uint64_t>(end);
  plan.shards.resize(static_cast<std::size_t>(count));

  // The start of shard k (k >= 1) is the first unit start at or past its target.
  std::vector<std::uint64_t> starts(static_cast<std::size_t>(count) + 1, plan.size);
  std::vector<long> before(static_cast<std::size_t>(count) + 1, 0);
  int next = 1;
  long records = 0;
  std::uint64_t headerEnd = 0;
  bool targetsKnown = false;
  std::vector<std::uint64_t> targets;  // bytes: offsets; records: record indexes

  const auto place = [&](std::uint64_t start, std::uint64_t at) {
    // One start can satisfy several targets. Two records in four shards give the targets 0, 1 and
    // 1: the first record places shard 1, the second places shards 2 and 3, and shards 0 and 2
    // hold no record.
    while (next < count && at >= targets[static_cast<std::size_t>(next)]) {
      starts[static_cast<std::size_t>(next)] = start;
      before[static_cast<std::size_t>(next)] = records;
      ++next;
    }
  };

  if (by == ShardBy::records) {
    UnitScanner counter(kind, delimiter, [&records](std::uint64_t, bool isRecord) { records += isRecord; });
    headerEnd = scan(in, counter, plan.size, observe).headerEnd();
    targets.resize(static_cast<std::size_t>(count));
    for (int k = 1; k < count; ++k)
      targets[static_cast<std::size_t>(k)] = shareOf(static_cast<std::uint64_t>(records), k, count);
    // Counting starts again, so that place() stores the number of records before each cut and not
    // the total.
    records = 0;
    UnitScanner placer(kind, delimiter, [&](std::uint64_t start, bool isRecord) {
      if (!isRecord) return;
      place(start, static_cast<std::uint64_t>(records));
      ++records;
    });
    scan(in, placer, plan.size, nullptr);
  } else {
    // The callback needs the scanner it is being passed to, so it goes through a pointer that is
    // set before scan() can make the first call.
    UnitScanner* self = nullptr;
    UnitScanner placer(kind, delimiter, [&](std::uint64_t start, bool isRecord) {
      // The first reported unit comes after a CSV's header, so the header's end is known by now
      // and the targets can divide just the bytes behind it.
      if (!targetsKnown) {
        headerEnd = self->headerEnd();
        targets.resize(static_cast<std::size_t>(count));
        for (int k = 1; k < count; ++k)
          targets[static_cast<std::size_t>(k)] = headerEnd + shareOf(plan.size - headerEnd, k, count);
        targetsKnown = true;
      }
      place(start, start);
      records += isRecord;
    });
    self = &placer;
    headerEnd = scan(in, placer, plan.size, observe).headerEnd();
  }
  // A CSV without data rows (or without a header) has its header run to the end.
  if (kind == RecordKind::csv && headerEnd == 0 && records == 0) headerEnd = plan.size;
  // Shards whose target no unit reached keep the file's end as their start; with the full count
  // before them they come out empty.
  for (int k = next; k < count; ++k) before[static_cast<std::size_t>(k)] = records;
  starts[0] = headerEnd;
  for (int k = 1; k < count; ++k)
    if (starts[static_cast<std::size_t>(k)] < headerEnd) starts[static_cast<std::size_t>(k)] = headerEnd;
  before[static_cast<std::size_t>(count)] = records;
  plan.headerEnd = headerEnd;
  plan.records = records;
  for (int k = 0; k < count; ++k) {
    Shard& s = plan.shards[static_cast<std::size_t>(k)];
    s.begin = starts[static_cast<std::size_t>(k)];
    s.end = starts[static_cast<std::size_t>(k) + 1];
    s.firstRecord = before[static_cast<std::size_t>(k)];
    s.records = before[static_cast<std::size_t>(k) + 1] - s.firstRecord;
  }
  return plan;
}

}  // namespace tarnel
