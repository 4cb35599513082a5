// Telling a plain file from one enciphered with the key, on real files of
// common types in both states, with the right key and with a wrong one.
#include "analysis/plausibility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cipher/file_transform.h"
#include "cipher/keystream.h"
#include "tests/analysis/sample_files.h"
#include "tests/support/cipher_support.h"

namespace {

using cipher_test::SetKey;
using cipher_test::WriteBytes;

const char* Name(Verdict verdict) {
  switch (verdict) {
    case Verdict::EncipheredWithKey:
      return "enciphered with this key";
    case Verdict::Plain:
      return "plain";
    case Verdict::UnrecognisedEitherWay:
      return "unrecognised either way";
    case Verdict::CannotTell:
      return "cannot tell";
  }
  return "?";
}

Plausibility CheckWith(const std::string& key, const std::string& path) {
  SetKey(key);
  return CheckPlausibility(path.c_str());
}

void Encipher(const std::string& key, const std::string& path) {
  SetKey(key);
  ASSERT_TRUE(TransformFile(path.c_str()).ok());
}

class PlausibilityTest : public ::testing::Test {
 protected:
  cipher_test::ScratchDir scratch_;
};

TEST_F(PlausibilityTest, RealFilesInBothStatesAndWithAWrongKey) {
  struct Keys {
    const char* key;    // code page 1252
    const char* wrong;  // a key someone might have typed instead
  };
  const Keys keys[] = {
      {"Geheim7", "geheim7"},
      // Stage 2 changes nothing. Every one-character key gives the same
      // transform, so the wrong key is a longer one.
      {"k", "k9"},
      {"otto", "Otto"},                                      // nor for a key that reads the same backwards
      {"Schl\xFCssel-L\xE4nge-19!", "Schlussel-Lange-19!"},  // the longest key, BlockSize below 4096
  };
  const std::string path = scratch_.Name("datei");
  for (const samples::Sample& sample : samples::AllTypes()) {
    for (const Keys& k : keys) {
      SCOPED_TRACE(std::string(sample.name) + " with key " + k.key);
      const bool typed = sample.type_word[0] != 0;
      WriteBytes(path, sample.bytes);

      Plausibility plain = CheckWith(k.key, path);
      EXPECT_STREQ(Name(plain.verdict), Name(typed ? Verdict::Plain : Verdict::UnrecognisedEitherWay));
      EXPECT_NE(plain.plain_type.find(sample.type_word), std::string::npos) << plain.plain_type;

      Encipher(k.key, path);
      Plausibility enciphered = CheckWith(k.key, path);
      EXPECT_STREQ(Name(enciphered.verdict), Name(typed ? Verdict::EncipheredWithKey : Verdict::UnrecognisedEitherWay));
      EXPECT_NE(enciphered.plain_type.find(sample.type_word), std::string::npos) << enciphered.plain_type;

      Plausibility wrong = CheckWith(k.wrong, path);
      EXPECT_STREQ(Name(wrong.verdict), Name(Verdict::UnrecognisedEitherWay)) << wrong.plain_type;
      EXPECT_EQ(wrong.plain_type, "");
    }
  }
}

TEST_F(PlausibilityTest, RandomBytesNeverPassForAFileEncipheredWithTheKey) {
  // The dangerous mistake: deciphering with a wrong key while the check
  // says that the key fits. Random bytes stand for any file under a wrong
  // key; libmagic alone names about one in sixty random buffers.
  const std::string path = scratch_.Name("zufall");
  int unrecognised = 0;
  constexpr int kFiles = 300;
  for (uint32_t seed = 0; seed < kFiles; ++seed) {
    WriteBytes(path, samples::RandomBytes(8192 + seed * 97, seed));
    Plausibility p = CheckWith("Geheim7", path);
    EXPECT_NE(p.verdict, Verdict::EncipheredWithKey) << "seed " << seed << ": " << p.plain_type;
    unrecognised += p.verdict == Verdict::UnrecognisedEitherWay;
  }
  EXPECT_GE(unrecognised, kFiles - 2);
}

TEST_F(PlausibilityTest, TheKeyAndTheGeneratorKeepTheirState) {
  const std::string path = scratch_.Name("text");
  WriteBytes(path, samples::GermanText(5000));
  SetKey("Geheim7");
  DeriveSeed();
  for (int i = 0; i < 10; ++i) NextKeystreamValue();
  unsigned char key[sizeof KeyBuffer];
  std::memcpy(key, KeyBuffer, sizeof key);
  const float seed = SeedSum;
  const uint32_t state = GeneratorState;
  EXPECT_EQ(CheckPlausibility(path.c_str()).verdict, Verdict::Plain);
  EXPECT_EQ(std::memcmp(key, KeyBuffer, sizeof key), 0);
  EXPECT_EQ(SeedSum, seed);
  EXPECT_EQ(GeneratorState, state);
}

TEST_F(PlausibilityTest, WhatCannotBeJudged) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty with `make_directory` or `missing`
    bool make_directory;
    bool missing;
    int error;
  };
  const Case cases[] = {
      {"an empty file", {}, false, false, 0},
      {"a file too short to tell from chance",
       {'H', 'a', 'l', 'l', 'o', ' ', 'W', 'e', 'l', 't', '\n'},
       false,
       false,
       0},
      {"a directory", {}, true, false, EISDIR},
      {"a missing name", {}, false, true, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch_.Name(c.what);
    if (c.make_directory) {
      std::filesystem::create_directory(path);
    } else if (!c.missing) {
      WriteBytes(path, c.bytes);
    }
    Plausibility p = CheckWith("Geheim7", path);
    EXPECT_STREQ(Name(p.verdict), Name(Verdict::CannotTell));
    EXPECT_EQ(p.error, c.error);
  }
}

TEST_F(PlausibilityTest, WithoutAKeyOnlyWhetherTheTypeIsKnown) {
  const std::string path = scratch_.Name("datei");
  WriteBytes(path, samples::MinimalPdf());
  FileLook pdf = LookAtFile(path.c_str());
  EXPECT_TRUE(pdf.readable);
  EXPECT_TRUE(pdf.known);
  EXPECT_NE(pdf.description.find("PDF document"), std::string::npos) << pdf.description;

  Encipher("Geheim7", path);
  FileLook enciphered = LookAtFile(path.c_str());
  EXPECT_TRUE(enciphered.readable);
  EXPECT_FALSE(enciphered.known) << enciphered.description;

  FileLook missing = LookAtFile(scratch_.Name("fehlt").c_str());
  EXPECT_FALSE(missing.readable);
  EXPECT_EQ(missing.error, ENOENT);
}

}  // namespace
