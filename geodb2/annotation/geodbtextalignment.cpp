#include "annotation/geodbtextalignment.h"

#include "core/geodbkeywordtables.h"

#include "arcobjects/annotation.h"

void textAlignmentNames(com::Ptr<ITextSymbol> symbol, std::string& horizontal, std::string& vertical)
{
    if (!symbol)
        throw com::ComError(E_POINTER);
    LONG alignment = -1;
    static_cast<void>(symbol->get_HorizontalAlignment(&alignment));
    std::string word;
    if (horizontalAlignmentName(alignment, word))
        horizontal = word;
    alignment = -1;
    static_cast<void>(symbol->get_VerticalAlignment(&alignment));
    if (verticalAlignmentName(alignment, word))
        vertical = word;
}
