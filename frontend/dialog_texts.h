#pragma once
// The main dialog's own words in its boxes, the old program's key error among
// them: German, UTF-8.

inline constexpr char kErrorCaption[] = "FehlerMeldung";
inline constexpr char kEmptyKeyText[] = "Ihr Schlüssel ist ungültig !";
inline constexpr char kNameTooLongText[] =
    "Der Dateiname ist länger, als das Dateisystem erlaubt: jeder Teil des Namens darf höchstens 255 Zeichen haben, "
    "Umlaute und andere besondere Zeichen zählen dabei doppelt oder mehr.";
inline constexpr char kKeyNotInCodePageText[] =
    "Ihr Schlüssel enthält ein Zeichen, das das Programm nicht verwenden kann.\n"
    "Bitte wählen Sie einen Schlüssel aus Buchstaben, Ziffern und Zeichen wie ä, ß oder €.";
inline constexpr char kKeysDifferText[] = "Die beiden Schlüssel sind verschieden. Die Datei bleibt, wie sie ist.";
