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
  // A file, enciphered with "Geheim7" or not, and what the check asked with that key gives for it.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool encipher;
    Verdict verdict;
    const char* kind;
  };

  void ExpectJudged(Asked asked, const std::vector<Case>& cases) {
    const std::string path = scratch_.Name("datei");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      WriteBytes(path, c.bytes);
      if (c.encipher) Encipher("Geheim7", path);
      SetKey("Geheim7");
      Plausibility p = CheckPlausibility(path.c_str(), asked);
      EXPECT_STREQ(Name(p.verdict), Name(c.verdict));
      EXPECT_EQ(p.plain_name, c.kind);
    }
  }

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
      const bool typed = sample.kind[0] != 0;
      WriteBytes(path, sample.bytes);

      Plausibility plain = CheckWith(k.key, path);
      EXPECT_STREQ(Name(plain.verdict), Name(typed ? Verdict::Plain : Verdict::UnrecognisedEitherWay));
      EXPECT_EQ(plain.plain_name, sample.kind);

      Encipher(k.key, path);
      Plausibility enciphered = CheckWith(k.key, path);
      EXPECT_STREQ(Name(enciphered.verdict), Name(typed ? Verdict::EncipheredWithKey : Verdict::UnrecognisedEitherWay));
      EXPECT_EQ(enciphered.plain_name, sample.kind);

      Plausibility wrong = CheckWith(k.wrong, path);
      EXPECT_STREQ(Name(wrong.verdict), Name(Verdict::UnrecognisedEitherWay)) << wrong.plain_name;
      EXPECT_EQ(wrong.plain_name, "");
    }
  }
}

std::vector<uint8_t> Repeated(const std::string& head, const std::string& line, size_t size) {
  std::string text = head;
  while (text.size() < size) text += line;
  return {text.begin(), text.end()};
}

TEST_F(PlausibilityTest, TextIsNamedAsLibmagicNamesItAndItsWeakGuessesAreText) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* kind;
  };
  const Case cases[] = {
      {"HTML",
       Repeated("<!DOCTYPE html>\n<html><head><title>Briefe</title></head><body>\n", "<p>Ein Absatz.</p>\n", 900),
       "HTML-Dokument"},
      {"a shell script", Repeated("#!/bin/sh\n", "echo \"Sicherung\" >> protokoll.txt\n", 600), "Shell-Skript"},
      {"XML", Repeated("<?xml version=\"1.0\"?>\n<liste>\n", "  <eintrag>Wert</eintrag>\n", 700), "XML-Dokument"},
      // libmagic takes these for formats of loose magic numbers: an MPEG-4
      // audio stream ("V" and a letter with an accent) and an HP plotter file.
      {"a French letter in code page 1252",
       Repeated("V\xE9rification des comptes\r\n", "Le directeur a re\xE7u les chiffres du mois.\r\n", 800), "Text"},
      {"a setting in a script", Repeated("SPD_CONF_PATH=\"/etc\"\n", "# eine Zeile Kommentar\n", 400), "Text"},
  };
  const std::string path = scratch_.Name("datei");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.bytes);
    Plausibility plain = CheckWith("Geheim7", path);
    EXPECT_STREQ(Name(plain.verdict), Name(Verdict::Plain));
    EXPECT_EQ(plain.plain_name, c.kind);
    Encipher("Geheim7", path);
    Plausibility enciphered = CheckWith("Geheim7", path);
    EXPECT_STREQ(Name(enciphered.verdict), Name(Verdict::EncipheredWithKey));
    EXPECT_EQ(enciphered.plain_name, c.kind);
  }
}

TEST_F(PlausibilityTest, AskedOnlyWhetherEncipheredAKnownTypeIsNotLookedAtFurther) {
  ExpectJudged(Asked::WhetherEnciphered,
               {
                   {"plain text", samples::GermanTextCp1252(3000), false, Verdict::CannotTell, ""},
                   {"a plain PNG", samples::CairoPng(), false, Verdict::CannotTell, ""},
                   {"enciphered text", samples::GermanTextCp1252(3000), true, Verdict::EncipheredWithKey, "Text"},
                   {"an enciphered PDF", samples::MinimalPdf(), true, Verdict::EncipheredWithKey, "PDF-Dokument"},
                   {"random bytes", samples::RandomBytes(5000, 3), false, Verdict::UnrecognisedEitherWay, ""},
               });
}

TEST_F(PlausibilityTest, AskedOnlyForTheVerdictATransformIsNamedOnlyWhereThatCostsNothing) {
  ExpectJudged(
      Asked::Verdict,
      {
          {"plain text, which a skipped file's line names", samples::GermanTextCp1252(3000), false, Verdict::Plain,
           "Text"},
          {"enciphered text", samples::GermanTextCp1252(3000), true, Verdict::EncipheredWithKey, ""},
          {"an enciphered PNG, named on the way", samples::CairoPng(), true, Verdict::EncipheredWithKey, "PNG-Bild"},
          {"an enciphered PDF, whose bytes are text", samples::MinimalPdf(), true, Verdict::EncipheredWithKey, ""},
          {"random bytes", samples::RandomBytes(5000, 3), false, Verdict::UnrecognisedEitherWay, ""},
      });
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
    EXPECT_NE(p.verdict, Verdict::EncipheredWithKey) << "seed " << seed << ": " << p.plain_name;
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
  EXPECT_EQ(pdf.german_name, "PDF-Dokument");

  Encipher("Geheim7", path);
  FileLook enciphered = LookAtFile(path.c_str());
  EXPECT_TRUE(enciphered.readable);
  EXPECT_FALSE(enciphered.known) << enciphered.german_name;

  FileLook missing = LookAtFile(scratch_.Name("fehlt").c_str());
  EXPECT_FALSE(missing.readable);
  EXPECT_EQ(missing.error, ENOENT);
}

}  // namespace
