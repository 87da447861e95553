// XML entity unescaping against libxml2's decoding of the same text, in one loop.
//
//   XMLUnescape/Plain/N   N bytes of ASCII prose without a reference
//   XMLUnescape/Sparse/N  the same prose with "&amp;" once in every 1024 bytes, so that the
//                         scan and the assembly of the result run rather than a plain copy
//   XMLUnescape/Dense/N   N bytes where references make up most of the text: the five
//                         predefined entities, decimal and hexadecimal character references,
//                         one or two letters of plain text between them
//
// Each iteration times XMLCreateStringByUnescapingEntities (our side: the input is a CFString
// made once; the call and the release of its result are timed) and xmlStringDecodeEntities with
// XML_SUBSTITUTE_REF over the same text as UTF-8 (the peer: the call and xmlFree are timed), each
// around its own call, in alternating order (PairTiming.h), ten repetitions. Counters: side_ns,
// peer_ns and ratio = side_ns / peer_ns (below 1: we are faster), ours_Bps and peer_Bps in bytes
// of the UTF-8 text per second (the same byte count on both sides), and
// speedup = ours_Bps / peer_Bps (above 1: we are faster). Before timing, both outputs are
// checked to be the same text.
#include <CoreFoundation/CoreFoundation.h>
#include <Support/XMLUnescape.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "PairTiming.h"

#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string plainText(size_t bytes) {
  static const char kProse[] =
      "The quick brown fox jumps over the lazy dog while the printer warms up; accounting codes "
      "travel with every job, and the dialog keeps the last choices for the next one. ";
  std::string text;
  while (text.size() < bytes) text += kProse;
  text.resize(bytes);
  return text;
}

std::string sparseText(size_t bytes) {
  std::string text = plainText(bytes);
  for (size_t at = 512; at + 5 <= text.size(); at += 1024) text.replace(at, 5, "&amp;");
  return text;
}

std::string denseText(size_t bytes) {
  static const char kPiece[] = "a&lt;b&gt;&amp;c&quot;&apos;d&#65;&#x42;e&#233;&#x20AC;f&#x1F600;";
  std::string text;
  while (text.size() + sizeof kPiece - 1 <= bytes) text += kPiece;
  while (text.size() < bytes) text += 'g';
  return text;
}

// One call of ours, its result kept from the optimizer and released: the timed side of each pair.
void unescapeAndRelease(CFStringRef input) {
  CFMutableStringRef ours = XMLCreateStringByUnescapingEntities(nullptr, input, nullptr);
  benchmark::DoNotOptimize(ours);
  if (ours) CFRelease(ours);
}

void run(benchmark::State& state, const std::string& text) {
  CFStringRef input = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                              static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
  // Without XML_PARSE_HUGE, libxml2's amplification check takes references in a string with no
  // parser input for a loop and reports one (to standard error, inside the timed part).
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  xmlCtxtUseOptions(context, XML_PARSE_HUGE);
  const xmlChar* peerInput = reinterpret_cast<const xmlChar*>(text.c_str());

  // Both sides must give the same text, or the comparison means nothing.
  {
    CFMutableStringRef ours = XMLCreateStringByUnescapingEntities(nullptr, input, nullptr);
    xmlChar* theirs = xmlStringDecodeEntities(context, peerInput, XML_SUBSTITUTE_REF, 0, 0, 0);
    CFStringRef theirsString =
        theirs ? CFStringCreateWithCString(nullptr, reinterpret_cast<const char*>(theirs), kCFStringEncodingUTF8)
               : nullptr;
    bool same = ours && theirsString && CFStringCompare(ours, theirsString, 0) == kCFCompareEqualTo;
    if (ours) CFRelease(ours);
    if (theirsString) CFRelease(theirsString);
    xmlFree(theirs);
    if (!same) {
      state.SkipWithError("the two sides decode the text differently");
      xmlFreeParserCtxt(context);
      CFRelease(input);
      return;
    }
  }

  pairtiming::PairTimer timer;
  for (auto _ : state) {
    timer.run(
        [&] { unescapeAndRelease(input); },
        [&] {
          xmlChar* theirs = xmlStringDecodeEntities(context, peerInput, XML_SUBSTITUTE_REF, 0, 0, 0);
          benchmark::DoNotOptimize(theirs);
          xmlFree(theirs);
        });
  }
  if (context->lastError.code != XML_ERR_OK) state.SkipWithError("libxml2 reported an error while decoding");
  timer.report(state);
  if (state.iterations() > 0) {
    double bytes = static_cast<double>(text.size());
    double oursBps = bytes / (state.counters["side_ns"].value * 1e-9);
    double peerBps = bytes / (state.counters["peer_ns"].value * 1e-9);
    state.counters["ours_Bps"] = oursBps;
    state.counters["peer_Bps"] = peerBps;
    state.counters["speedup"] = oursBps / peerBps;
  }
  xmlFreeParserCtxt(context);
  CFRelease(input);
}

// Plain text against memcpy: our unescaping of text without a reference (the scan for "&", then
// a mutable string that shares the input's units until its first change, released) against memcpy of the bytes the string's storage holds (UTF-16,
// twice the text's length) into a buffer kept for the run. Counters: side_ns, peer_ns, ratio
// (side / peer), throughput_ratio = peer / side (our speed as a share of memcpy's), and
// minflt_per_call, the page faults (getrusage) per call of ours counted apart from the timing.
void PlainAgainstMemcpy(benchmark::State& state) {
  const std::string text = plainText(static_cast<size_t>(state.range(0)));
  CFStringRef input = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                              static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
  std::vector<UniChar> source(text.size()), copy(text.size());
  CFStringGetCharacters(input, CFRange{0, CFStringGetLength(input)}, source.data());
  const size_t bytes = source.size() * sizeof(UniChar);
  pairtiming::PairTimer timer;
  for (auto _ : state) {
    timer.run(
        [&] { unescapeAndRelease(input); },
        [&] {
          std::memcpy(copy.data(), source.data(), bytes);
          benchmark::DoNotOptimize(copy.data());
          benchmark::ClobberMemory();
        });
  }
  timer.report(state);
  if (state.iterations() > 0) state.counters["throughput_ratio"] = 1.0 / state.counters["ratio"].value;
  // Page faults of our side in steady state, outside the timed loop: a few warm calls first.
  for (int i = 0; i < 4; ++i) unescapeAndRelease(input);
  constexpr int kCalls = 64;
  struct rusage before {}, after {};
  getrusage(RUSAGE_SELF, &before);
  for (int i = 0; i < kCalls; ++i) unescapeAndRelease(input);
  getrusage(RUSAGE_SELF, &after);
  state.counters["minflt_per_call"] = static_cast<double>(after.ru_minflt - before.ru_minflt) / kCalls;
  CFRelease(input);
}
BENCHMARK(PlainAgainstMemcpy)->Name("XMLUnescape/PlainAgainstMemcpy")->Arg(1 << 20)->Apply(pairtiming::Paired);

void Plain(benchmark::State& state) { run(state, plainText(static_cast<size_t>(state.range(0)))); }
void Sparse(benchmark::State& state) { run(state, sparseText(static_cast<size_t>(state.range(0)))); }
void Dense(benchmark::State& state) { run(state, denseText(static_cast<size_t>(state.range(0)))); }

BENCHMARK(Plain)->Name("XMLUnescape/Plain")->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Apply(pairtiming::Paired);
BENCHMARK(Sparse)->Name("XMLUnescape/Sparse")->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Apply(pairtiming::Paired);
BENCHMARK(Dense)->Name("XMLUnescape/Dense")->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Apply(pairtiming::Paired);

}  // namespace
