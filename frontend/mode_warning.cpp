/*
 * Asks the user before a run whose mode seems not to fit the file. ModeWarning turns the verdict
 * of CheckPlausibility and the mode into a question, and ModeFitsOrUserAgrees shows it. An empty
 * question means there is nothing to ask, and the run may go on.
 */
#include "frontend/mode_warning.h"

#include "platform/window/window_manager.h"

const char kModeWarningCaption[] = "Warnung";

namespace {

constexpr int16_t kCryptMode = 0;

// " (ein PDF-Dokument)" for a kind with a German name; nothing otherwise,
// for libmagic's own descriptions are English.
std::string KindOf(const Plausibility& p, const char* before) {
  // With "entschlüsselt: " before it, the name "ein PDF-Dokument" gives " (entschlüsselt: ein
  // PDF-Dokument)".
  return p.plain_name.empty() ? "" : " (" + std::string(before) + p.plain_name + ")";
}

}  // namespace

std::string ModeWarning(const Plausibility& p, int16_t mode) {
  if (mode == kCryptMode) {
    // Both modes run the same transform, so "Crypt" on a file already enciphered with this key
    // would bring back its plain content.
    if (p.verdict != Verdict::EncipheredWithKey) return "";
    return "Die Datei sieht aus, als w\u00e4re sie schon mit diesem Schl\u00fcssel verschl\u00fcsselt" +
           KindOf(p, "entschl\u00fcsselt: ") +
           ".\n\"Crypt\" w\u00fcrde sie entschl\u00fcsseln.\n\nTrotzdem entschl\u00fcsseln?";
  }
  if (p.verdict == Verdict::Plain)
    return "Die Datei sieht unverschl\u00fcsselt aus" + KindOf(p, "") +
           ".\n\"DeCrypt\" w\u00fcrde sie verschl\u00fcsseln.\n\nTrotzdem verschl\u00fcsseln?";
  if (p.verdict == Verdict::UnrecognisedEitherWay)
    return "Die Datei ergibt auch entschl\u00fcsselt keinen bekannten Dateityp. Ist der Schl\u00fcssel "
           "richtig?\nMit einem falschen Schl\u00fcssel wird die Datei unbrauchbar, bis genau dieser "
           "Schl\u00fcssel noch einmal eingegeben wird.\n\nTrotzdem entschl\u00fcsseln?";
  return "";
}

// The answer is true without a box when no warning applies; otherwise only IDYES lets the run go
// on. OnOk sets the key before this is called.
bool ModeFitsOrUserAgrees(HWND owner, const char* path, int16_t mode) {
  const std::string warning = ModeWarning(CheckPlausibility(path), mode);
  // Enter, pressed out of habit, changes nothing.
  return warning.empty() ||
         MessageBox(owner, warning.c_str(), kModeWarningCaption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}
