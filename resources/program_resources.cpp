/*
 * Ties each dialog and icon number to its template, so a new template needs an id and a row here
 * before it can be found by number.
 */
#include "resources/program_resources.h"

namespace {

constexpr NumberedDialog kDialogs[] = {
    {kMainDialogId, &kMainDialog},
    {kInformationDialogId, &kInformationDialog},
    {kKeyConfirmationDialogId, &kKeyConfirmationDialog},
    {kFileDialogId, &kFileDialog},
    {kProgressDialogId, &kProgressDialog},
    {kRunOfferDialogId, &kRunOfferDialog},
};
constexpr NumberedIcon kIcons[] = {
    {kProgramIconId, &kKeyBoxIcon},
};
const ResourceTable kTable = {kDialogs, kIcons};

}  // namespace

const ResourceTable& ProgramResources() { return kTable; }
