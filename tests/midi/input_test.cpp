/*
 * Checks how raw MIDI bytes become events, how the open inputs follow what the backend lists, and
 * how muting is stored. Most connection tests call input_pass by hand on a FakeBackend, one call
 * per pass, so every step can be inspected without a thread. Bytes given to the fake's send come
 * out as events on the channel's receiver. The last test runs the real thread through Midi::start
 * and therefore has to poll for its results. Muted names also go through the stored
 * project::Config, which has to be written before the thread starts.
 */
#include "midi/input.h"

#include <gtest/gtest.h>

#include "platform/midi/fake.h"
#include "project/config.h"
#include "support/eventually.h"

namespace midi {
namespace {

using platform::midi::FakeBackend;

TEST(Message, NotesControllersAndTheRest) {
  using Bytes = std::vector<std::uint8_t>;
  // The expected event holds input, note flag, channel, number and value. The low half of the
  // first byte is the channel less one, so 0x9F gives 16. A note's value is only 1 or 0 whatever
  // the velocity, while a controller keeps its raw value. A note off may lack its velocity byte; a
  // note on may not.
  struct Row {
    const char* what;
    Bytes bytes;
    std::optional<MidiEvent> want;
  } rows[] = {
      {"note on", {0x90, 60, 100}, MidiEvent{"in", true, 1, 60, 1}},
      {"velocity 0 is a note off, channel 16", {0x9F, 60, 0}, MidiEvent{"in", true, 16, 60, 0}},
      {"note off of two bytes", {0x80, 60}, MidiEvent{"in", true, 1, 60, 0}},
      {"control change", {0xB0, 7, 5}, MidiEvent{"in", false, 1, 7, 5}},
      {"program change", {0xC0, 5}, std::nullopt},
      {"pitch bend", {0xE0, 0, 64}, std::nullopt},
      {"aftertouch", {0xD0, 10}, std::nullopt},
      {"clock", {0xF8}, std::nullopt},
      {"sysex", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, std::nullopt},
      {"empty", {}, std::nullopt},
      {"short note on", {0x90, 60}, std::nullopt},
      {"short note off", {0x80}, std::nullopt},
      {"short control", {0xB3, 7}, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(parse_message("in", r.bytes), r.want) << r.what;
}

TEST(PublishedName, LeavesTheClientAndPortNumbersOut) {
  // The ending is cut only when it is a space, digits, a colon and digits with a name in front:
  // "Pads 128:12" gives "Pads". With either number missing, or nothing before the numbers, the
  // text stays whole.
  struct Row {
    const char* system;
    const char* published;
  } rows[] = {{"Clavier:Clavier MIDI 1 20:0", "Clavier:Clavier MIDI 1"},
              {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
              {"Pads 128:12", "Pads"},
              {"Pads", "Pads"},
              {"Pads 20:", "Pads 20:"},
              {"Pads :0", "Pads :0"},
              {"20:0", "20:0"}};
  for (const Row& r : rows) EXPECT_EQ(platform::midi::published_name(r.system), r.published) << r.system;
}

// Holds what input_pass carries from one call to the next: the connections in c, the published
// names in inputs and the names to skip in muted. The fake is declared first and so destroyed
// last, after the connections made on it.
struct InputRig {
  FakeBackend fake;
  Connections c;
  SharedNames inputs, muted;
  core::Sender<MidiEvent> tx;
  core::Receiver<MidiEvent> rx;
  InputRig() {
    auto [t, r] = core::make_channel<MidiEvent>();
    tx = std::move(t);
    rx = std::move(r);
  }
  void pass() { input_pass(fake, c, inputs, muted, tx); }
};

TEST(InputPass, InputsAreOpenedClosedAndReopenedAsTheyComeAndAreMuted) {
  InputRig r;
  r.fake.set_inputs({"Pads", "Faders"});
  r.pass();
  EXPECT_EQ(r.inputs.copy(), (std::vector<std::string>{"Pads", "Faders"}));
  EXPECT_EQ(r.fake.open_inputs(), (std::vector<std::string>{"Pads", "Faders"}));
  // The fake's send reports whether an input of that name is open, which is how the muted case is
  // told apart below.
  ASSERT_TRUE(r.fake.send("Pads", {0x90, 36, 90}));
  auto e = r.rx.try_recv();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->input, "Pads");
  EXPECT_EQ(e->num, 36);

  // Written directly instead of through set_listened, so the stored settings are not touched.
  r.muted.names = {"Pads"};
  r.pass();
  EXPECT_EQ(r.fake.open_inputs(), std::vector<std::string>{"Faders"});
  EXPECT_FALSE(r.fake.send("Pads", {0x90, 36, 90}));
  EXPECT_EQ(r.inputs.copy().size(), 2u) << "a muted input is still listed";
  r.muted.names.clear();
  r.pass();
  // Opened once at the start and once after the muting ended; "Faders" stays at one opening
  // through all the passes.
  EXPECT_EQ(r.fake.openings("Pads"), 2);
  r.fake.set_inputs({"Faders"});  // unplugged
  r.pass();
  EXPECT_EQ(r.inputs.copy(), std::vector<std::string>{"Faders"});
  EXPECT_EQ(r.fake.open_inputs(), std::vector<std::string>{"Faders"});
  EXPECT_EQ(r.fake.openings("Faders"), 1) << "an open input stays open";
}

TEST(InputPass, FailuresAreRetriedEveryPassAndNeverStopTheThread) {
  InputRig r;
  r.fake.fail_list("ALSA lib seq_hw.c: cannot open /dev/snd/seq");
  r.pass();  // no sequencer
  EXPECT_TRUE(r.inputs.copy().empty());
  EXPECT_EQ(r.c.last_error, "ALSA lib seq_hw.c: cannot open /dev/snd/seq");
  r.fake.fail_list(std::nullopt);
  r.fake.set_inputs({"Pads", "Pads"});  // two of one name: one connection
  // The failure is remembered under the input's name, and a later successful opening removes it.
  r.fake.fail_open("Pads", "occupée par un autre programme");
  r.pass();
  r.pass();
  EXPECT_TRUE(r.fake.open_inputs().empty());
  EXPECT_EQ(r.c.open_errors.at("Pads"), "occupée par un autre programme");
  r.fake.fail_open("Pads", std::nullopt);
  r.pass();
  EXPECT_EQ(r.fake.open_inputs(), std::vector<std::string>{"Pads"});
  EXPECT_FALSE(r.c.open_errors.contains("Pads"));
  // A name gone between the listing and the opening.
  r.fake.set_inputs({"Pads", "Éphémère"});
  // The hook runs after the names are listed and before the input is opened, so the name
  // disappears exactly in between.
  r.fake.before_open([&](const std::string& n) {
    if (n == "Éphémère") r.fake.set_inputs({"Pads"});
  });
  r.pass();
  EXPECT_EQ(r.fake.open_inputs(), std::vector<std::string>{"Pads"});
  r.pass();
  EXPECT_EQ(r.inputs.copy(), std::vector<std::string>{"Pads"});
}

TEST(InputPass, AGoneReceiverDropsEventsSilently) {
  InputRig r;
  r.fake.set_inputs({"Pads"});
  r.pass();
  // The old receiver is destroyed by the assignment. The input itself is still open, so send
  // succeeds and the event is simply lost.
  r.rx = core::Receiver<MidiEvent>{};
  EXPECT_TRUE(r.fake.send("Pads", {0x90, 1, 1}));
}

TEST(Listened, MutingIsKeptInTheSettings) {
  SharedNames muted;
  EXPECT_TRUE(is_listened(muted, "Pads"));
  set_listened(muted, "Pads", false);
  // Muting a name twice must leave a single entry, or listening again would have two to remove.
  set_listened(muted, "Pads", false);
  set_listened(muted, "Faders", false);
  EXPECT_FALSE(is_listened(muted, "Pads"));
  EXPECT_EQ(muted.copy(), (std::vector<std::string>{"Pads", "Faders"}));
  EXPECT_EQ(project::Config::load().entrees_midi_coupees, (std::vector<std::string>{"Pads", "Faders"}));
  set_listened(muted, "Pads", true);
  EXPECT_EQ(project::Config::load().entrees_midi_coupees, std::vector<std::string>{"Faders"});
  EXPECT_TRUE(is_listened(muted, "Pads"));
}

TEST(InputThread, StartsWithTheMutedInputsAndPublishesWhatItFinds) {
  // Has to come before the start: the muted list is read from the settings, and it is checked
  // below without waiting.
  project::Config::update([](project::Config& c) { c.entrees_midi_coupees = {"Coupée"}; });
  auto fake = std::make_shared<FakeBackend>();
  fake->set_inputs({"Pads", "Coupée"});
  Midi m = Midi::start(fake);
  EXPECT_EQ(m.muted->copy(), std::vector<std::string>{"Coupée"});
  ASSERT_TRUE(testing_support::eventually([&] { return m.input_names().size() == 2; }));
  // Needs a wait of its own, since the names can be published before the inputs are opened.
  ASSERT_TRUE(testing_support::eventually([&] { return fake->open_inputs() == std::vector<std::string>{"Pads"}; }));
  // The modulo keeps the value within the 0 to 127 that a MIDI data byte allows. The channel must
  // hold all 10000 events, since none is read until the sending is over.
  for (int i = 0; i < 10000; ++i) fake->send("Pads", {0xB0, 7, static_cast<std::uint8_t>(i % 128)});
  std::size_t n = 0;
  while (m.events->try_recv()) ++n;
  EXPECT_EQ(n, 10000u);
  // Empties the stored list so that the muted name is not left for whatever loads the settings
  // next.
  project::Config::update([](project::Config& c) { c.entrees_midi_coupees.clear(); });
}

}  // namespace
}  // namespace midi
