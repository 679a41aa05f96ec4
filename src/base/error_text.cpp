/*
 * Turns an errno value into French words by scanning a constant table from the top, and builds a
 * numbered fallback when nothing matches. The table is never written and each call returns its own
 * string, so calls share no changing state.
 */
#include "base/error_text.h"

#include <cerrno>

namespace {

// The text is a string literal, so the pointer stays valid for the whole run.
struct ErrorText {
    int error;
    const char* text;
};

// The errors a script, a copy or a report can meet; words a pupil knows.
constexpr ErrorText error_texts[] = {
    {ENOENT, "ce fichier ou ce dossier n'existe pas"},
    {EACCES, "accès refusé (les droits du fichier ne le permettent pas)"},
    {EPERM, "opération interdite"},
    {EISDIR, "c'est un dossier, pas un fichier"},
    {ENOTDIR, "un élément du chemin n'est pas un dossier"},
    {ENAMETOOLONG, "nom de fichier trop long"},
    {ELOOP, "trop de liens symboliques dans le chemin"},
    {EEXIST, "ce fichier existe déjà"},
    {ENOSPC, "plus de place sur le disque"},
    {EDQUOT, "quota de disque dépassé"},
    {EROFS, "le disque est en lecture seule"},
    {EFBIG, "fichier trop gros"},
    {EMFILE, "trop de fichiers ouverts"},
    {ENFILE, "trop de fichiers ouverts sur le système"},
    {EIO, "erreur de lecture ou d'écriture sur le disque"},
    {EPIPE, "la sortie a été fermée (le programme qui lisait s'est arrêté)"},
    {EBADF, "fichier fermé ou ouvert dans l'autre sens"},
    {EINVAL, "demande invalide"},
    {ENOMEM, "plus assez de mémoire"},
    {EAGAIN, "ressource momentanément indisponible"},
    {EINTR, "interrompu"},
    {EBUSY, "ressource occupée"},
    {ETXTBSY, "fichier en cours d'utilisation"},
    {ENOEXEC, "ce fichier n'est pas un programme"},
    {E2BIG, "liste d'arguments trop longue"},
    {ENXIO, "périphérique absent"},
    {ENODEV, "périphérique absent"},
    {ENOSYS, "fonction absente du système"},
    {EOPNOTSUPP, "opération non prise en charge"},
    {ETIMEDOUT, "délai dépassé"},
};

}  // namespace

std::string error_text(int error) {
    // The first match wins, so two errno names sharing one value on some system do no harm here,
    // where a switch would not compile.
    for (const ErrorText& entry : error_texts) {
        if (entry.error == error) return entry.text;
    }
    // Zero is not in the table either: error_text(0) gives "erreur du système 0".
    return "erreur du système " + std::to_string(error);
}
