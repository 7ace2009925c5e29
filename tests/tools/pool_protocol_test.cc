// The parent reads a worker's answer pipe in whatever pieces the pipe gives, which may end in
// the middle of a header or of a payload: the messages it takes out must be exactly those sent,
// in order, however the bytes were cut, and a message is never taken before all of it is there.
#include "pool_protocol.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tessel::tools {
namespace {

using Message = std::pair<uint32_t, std::string>;

std::string Encode(const std::vector<Message>& messages) {
  std::string bytes;
  for (const auto& [kind, payload] : messages) {
    MessageHeader header{kind, static_cast<uint32_t>(payload.size())};
    bytes.append(reinterpret_cast<const char*>(&header), sizeof(header));
    bytes.append(payload);
  }
  return bytes;
}

TEST(PoolProtocolTest, MessagesComeOutWholeHoweverThePipeCutsThem) {
  const uint32_t in_slot = 4096;
  const std::vector<Message> sent = {
      {kAnswerPart, std::string(3 << 20, 'a')},  // larger than the buffer keeps before compacting
      {kAnswerEnd, ""},
      {kAnswerInSlot, std::string(reinterpret_cast<const char*>(&in_slot), sizeof(in_slot))},
      {kSummary, std::string("counts\0with\0NULs", 16)},
      {kAnswerEnd, "{}\n{}\n"},
  };
  const std::string stream = Encode(sent);
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, sizeof(MessageHeader) + 1,
                            std::size_t{65536}, stream.size()}) {
    MessageBuffer buffer;
    std::vector<Message> taken;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      buffer.Append(stream.data() + at, std::min(piece, stream.size() - at));
      MessageHeader header;
      std::string_view payload;
      while (buffer.Next(&header, &payload)) taken.push_back({header.kind, std::string(payload)});
      buffer.Compact();
    }
    EXPECT_EQ(buffer.unread(), 0u) << "pieces of " << piece;
    ASSERT_EQ(taken.size(), sent.size()) << "pieces of " << piece;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(taken[i].first, sent[i].first) << "message " << i << ", pieces of " << piece;
      EXPECT_TRUE(taken[i].second == sent[i].second) << "message " << i << ", pieces of " << piece;
    }
  }
}

TEST(PoolProtocolTest, AMessageWaitsForItsLastByte) {
  const std::string stream = Encode({{kAnswerEnd, "{\"Success\":true}\n"}});
  MessageBuffer buffer;
  MessageHeader header;
  std::string_view payload;
  buffer.Append(stream.data(), stream.size() - 1);
  EXPECT_FALSE(buffer.Next(&header, &payload));
  EXPECT_EQ(buffer.unread(), stream.size() - 1) << "nothing is taken from a part";
  buffer.Append(stream.data() + stream.size() - 1, 1);
  ASSERT_TRUE(buffer.Next(&header, &payload));
  EXPECT_EQ(payload, "{\"Success\":true}\n");
  EXPECT_FALSE(buffer.Next(&header, &payload));
}

}  // namespace
}  // namespace tessel::tools
