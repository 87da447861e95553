// A keystroke into a limited field (maximum length and allowed digits, with its status event)
// against the same keystroke into a plain field: what the limits add to each key the user types.
#include <Support/LimitedInput.h>

#include <benchmark/benchmark.h>

namespace {

// One window with one edit field that has the focus; the field is limited when asked.
struct FieldFixture {
  explicit FieldFixture(bool limited) {
    Rect bounds{50, 50, 200, 400};
    CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window);
    Rect fieldBounds{10, 10, 32, 200};
    CreateEditTextControl(window, &fieldBounds, nullptr, false, false, nullptr, &field);
    if (limited) LimitInputLengthAndCharacters(field, 3, 8, CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit));
    ShowWindow(window);
    TBFocusControl(field);
  }
  ~FieldFixture() { DisposeWindow(window); }
  WindowRef window = nullptr;
  ControlRef field = nullptr;
};

// A digit typed and taken back: two keystrokes through the whole delivery.
void typeAndErase(benchmark::State& state, bool limited) {
  FieldFixture fixture(limited);
  for (auto _ : state) {
    TBTypeCharacter('7', nullptr);
    TBPressKey(kTBKeyBackspace, nullptr);
  }
}

void BM_PlainFieldKeystroke(benchmark::State& state) { typeAndErase(state, false); }
void BM_LimitedFieldKeystroke(benchmark::State& state) { typeAndErase(state, true); }

BENCHMARK(BM_PlainFieldKeystroke);
BENCHMARK(BM_LimitedFieldKeystroke);

}  // namespace
