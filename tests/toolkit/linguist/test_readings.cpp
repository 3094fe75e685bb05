#include <stdlib.h>

#include <gtest/gtest.h>

#include "common/clock.h"
#include "toolkit/support/engine_fixture.h"
#include "toolkit/linguist/linguist.h"

namespace {

using namespace toolkit_test;

// Points the reading route at a stand-in engine of the test's own, with the language state fresh and the
// clock fixed.
class Readings : public toolkit_test::EngineTest {
  protected:
    kv::clock::ScopedFixedClock clock_{kv::clock::from_seconds(1000000.0)};

    void SetUp() override { linguist::_reset_state(); }
    void TearDown() override {
        ::unsetenv("EPISODE_TTS_SERVER");
        linguist::_reset_state();
    }
    std::unique_ptr<Server> engine(const Json& plan = Json::object()) {
        auto s = EngineTest::engine(plan);
        ::setenv("EPISODE_TTS_SERVER", (s->url() + "/").c_str(), 1);
        return s;
    }
    std::size_t requests() const { return EngineTest::requests().size(); }
    static void later(double seconds) {
        kv::clock::set_fixed(kv::clock::from_seconds(kv::clock::now_seconds() + seconds));
    }
};

}  // namespace

TEST(Kana, HiraAndChineseVariants) {
    EXPECT_EQ(linguist::_hira("カタカナ"), "かたかな");
    EXPECT_EQ(linguist::_hira("ヴァイオリン"), "ゔぁいおりん");
    EXPECT_EQ(linguist::_hira("ー・東京3a"), "ー・東京3a");
    EXPECT_EQ(linguist::_hira("ヷ"), "ヷ");
    EXPECT_EQ(linguist::_zh_same({"她", "它", "們", "裏", "麵", "他们", "3", "ok"}),
              (std::vector<std::string>{"他", "他", "们", "里", "面", "他们", "3", "ok"}));
    EXPECT_TRUE(linguist::_zh_same({}).empty());
}

TEST_F(Readings, AskedOnceThenCachedEvenAfterTheEngineHasGone) {
    auto s = engine();
    EXPECT_EQ(linguist::ja_reading("日本の山"), "にほんのやま");
    EXPECT_EQ(linguist::ja_reading("日本の山"), "にほんのやま");
    EXPECT_EQ(requests(), 1u);
    // The request: the run and "ja", ASCII-escaped, in this order.
    EXPECT_EQ(EngineTest::requests().front(), R"({"text": "\u65e5\u672c\u306e\u5c71", "lang": "ja"})");
    s->stop();
    EXPECT_EQ(linguist::ja_reading("日本の山"), "にほんのやま");
}

TEST_F(Readings, AnEngineOutOfReachIsLeftAloneForThirtySeconds) {
    ::setenv("EPISODE_TTS_SERVER", ("http://127.0.0.1:" + std::to_string(free_port())).c_str(), 1);
    EXPECT_EQ(linguist::ja_reading("カメラ"), "かめら");
    // The engine comes up, but the back-off still holds: nothing is asked and nothing cached.
    auto s = engine();
    later(29);
    EXPECT_EQ(linguist::ja_reading("日本"), "日本");
    EXPECT_EQ(requests(), 0u);
    later(2);
    EXPECT_EQ(linguist::ja_reading("日本"), "にほん");
    EXPECT_EQ(requests(), 1u);
}

TEST_F(Readings, BadAnswersCountAsNoAnswer) {
    for (const char* fault : {"not_ok", "error", "raw"}) {
        linguist::_reset_state();
        auto s = engine({{"reading", fault}});
        EXPECT_EQ(linguist::ja_reading("日本のカメラ"), "日本のかめら") << fault;
        // Backed off: a second run is not asked.
        EXPECT_EQ(linguist::ja_reading("山"), "山") << fault;
        later(31);
        set_plan(Json::object());
        EXPECT_EQ(linguist::ja_reading("日本のカメラ"), "にほんのかめら") << fault;
    }
}

TEST_F(Readings, TowardTheOtherTextOfThePair) {
    auto s = engine();
    // No toward: every run at its whole reading, the rest kept.
    EXPECT_EQ(linguist::_ja_by_reading("日本の山 3 ok、カメラ"), "にほんのやま 3 ok、かめら");
    // A word read the other text's way; one whose readings are all absent keeps its first; a kana run and a
    // run whose whole reading the other text holds are read whole.
    EXPECT_EQ(linguist::_ja_by_reading("日本の山", std::string("にっぽんのさん")), "にっぽんのさん");
    EXPECT_EQ(linguist::_ja_by_reading("日本の山", std::string("にっぽんのおか")), "にっぽんのやま");
    EXPECT_EQ(linguist::_ja_by_reading("カメラ", std::string("きゃめら")), "かめら");
    EXPECT_EQ(linguist::_ja_by_reading("日本", std::string("ここはにほんです")), "にほん");

    // Through the pair: the script reads the way the heard text says it, and both give one list.
    EXPECT_FALSE(linguist::_toward("日本の山"));
    linguist::judging("日本の山", "");
    EXPECT_FALSE(linguist::_toward("日本の山"));
    linguist::judging("x", "y");
    linguist::judging("日本の山", "にっぽんのやま");
    EXPECT_EQ(linguist::_toward("日本の山").value_or("none"), "にっぽんのやま");
    EXPECT_EQ(linguist::_toward("neither").value_or("none"), "にほんのやま");
    EXPECT_EQ(linguist::norm("日本の山", "ja"), linguist::norm("にっぽんのやま", "ja"));
    EXPECT_EQ(linguist::norm("DNA鑑定をした", "ja"), std::vector<std::string>{"dna鑑定をした"});
}

TEST_F(Readings, ADivisionThatDoesNotJoinIntoTheRunIsNotKept) {
    auto s = engine({{"reading", "split"}});
    // The whole reading is kept, but with no division the run is always read whole.
    EXPECT_EQ(linguist::_ja_by_reading("日本の山", std::string("にっぽんのさん")), "にほんのやま");
}
