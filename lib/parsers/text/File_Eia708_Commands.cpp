// CEA-708 service blocks: the C0, C1 and G0/G1 codes of one caption service, its windows, its pen and its display
// grid. Visible windows are mirrored into the grid; each visible change sends a window event and a display event.
#include "parsers/text/File_Eia708.h"

#include <algorithm>
#include <memory>

namespace orbicle {

namespace {

// Bytes the EXT1 code e consumes in all (the 0x10 included), and the characters it writes (0: none).
struct Eia708_Ext1_Code {
    std::size_t Bytes;
    // Unused places hold 0 and the caller skips them, so a code can write no character, one, two
    // as 0x2C does, or three as 0x25 does.
    char16_t Characters[3];
};

// The tests run in rising order, so each range check relies on the lower codes having returned
// already. Ranges without characters still need their size: the interpreter must step over
// parameters it does not use, or it would run them as commands. Code 0x0A, for example, takes 3
// bytes: the 0x10, the code and one parameter.
Eia708_Ext1_Code Eia708_Ext1(std::uint8_t e) {
    if (e <= 0x07) return {2, {u'_', 0, 0}};
    if (e <= 0x0F) return {3, {0, 0, 0}};
    if (e <= 0x17) return {4, {0, 0, 0}};
    if (e <= 0x1F) return {5, {0, 0, 0}};
    // Extended characters are folded to plain ASCII look-alikes. An ellipsis becomes three full
    // stops and so takes three cells of the window instead of one.
    switch (e) {
    case 0x20:
    case 0x21:
    case 0x30:
        return {2, {u' ', 0, 0}};
    case 0x25:
        return {2, {u'.', u'.', u'.'}};
    case 0x2A:
        return {2, {u'S', 0, 0}};
    case 0x2C:
        return {2, {u'O', u'E', 0}};
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
        return {2, {u'\'', 0, 0}};
    case 0x35:
        return {2, {u'.', 0, 0}};
    case 0x3A:
        return {2, {u's', 0, 0}};
    case 0x3F:
        return {2, {u'Y', 0, 0}};
    default:
        break;
    }
    // These codes are the pieces of box borders, all drawn as a plus sign.
    if (e >= 0x7A && e <= 0x7F) return {2, {u'+', 0, 0}};
    if (e <= 0x80) return {2, {u'_', 0, 0}};
    if (e <= 0x87) return {6, {0, 0, 0}};
    if (e <= 0x8F) return {7, {0, 0, 0}};
    if (e <= 0x9F) return {3, {0, 0, 0}}; // plus the length its next byte gives
    return {2, {u'_', 0, 0}};
}

} // namespace

// The commands of one block. A command whose parameters run past the block reads them as 0 and ends the block.
void File_Eia708::Read_Service_Block(std::uint8_t service_number, const std::uint8_t* block, std::size_t size) {
    // The record has to exist before the loop, because commands below index Services without a
    // check of their own.
    Make_Service(service_number);
    // The command methods take no service argument; they find their service through this member.
    // The number in force before the call is put back at the end.
    const std::uint8_t saved_service = Current_Service_Number;
    Current_Service_Number = service_number;
    const auto byte = [&](std::size_t at) -> std::uint8_t { return at < size ? block[at] : 0; };

    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t code = block[at];
        std::size_t length = 1;
        if (code == 0x08) {
            Backspace();
        } else if (code == 0x0C) {
            Form_Feed();
        } else if (code == 0x0D) {
            Carriage_Return();
        } else if (code == 0x0E) {
            Horizontal_Carriage_Return();
        } else if (code == 0x10) {
            const std::uint8_t e = byte(at + 1);
            const Eia708_Ext1_Code ext = Eia708_Ext1(e);
            length = ext.Bytes;
            // The low five bits of the byte after the code count the bytes that follow it: with
            // 0x04 there, the command is 3 + 4 = 7 bytes long.
            if (e >= 0x90 && e <= 0x9F) length += byte(at + 2) & 0x1F;
            for (const char16_t character : ext.Characters)
                if (character != 0) Write_Character(character);
        } else if (code >= 0x11 && code <= 0x17) {
            length = 2;
        } else if (code >= 0x18 && code <= 0x1F) {
            length = 3;
        } else if (code >= 0x20 && code <= 0x7E) {
            Write_Character(static_cast<char16_t>(code));
        } else if (code == 0x7F) {
            // CEA-708 has a music note where ASCII has the delete code.
            Write_Character(u'\u266A');
        } else if (code >= 0x80 && code <= 0x87) {
            Eia708_Service& service = *Services[service_number];
            // The window may not exist yet. The number is kept all the same, and characters are
            // dropped as long as that slot is empty.
            service.Current_Window = static_cast<std::uint8_t>(code - 0x80);
        } else if (code >= 0x88 && code <= 0x8C) {
            length = 2;
            Window_Bitmap_Command(code, byte(at + 1));
        } else if (code == 0x8D) {
            length = 2; // tenths of seconds: no timing effect
        } else if (code == 0x90) {
            length = 3; // pen attributes: traced only
        } else if (code == 0x91) {
            length = 4; // pen colour
        } else if (code == 0x92) {
            length = 3;
            if ((byte(at + 1) & 0xF0) != 0 || (byte(at + 2) & 0xC0) != 0)
                if (Trace_Active) Trace_Parser_Info("Mark bit is wrong");
            // The masks leave a row of 0 to 15 and a column of 0 to 63, so wrong mark bits are
            // traced but do not alter the position.
            Set_Pen_Location(byte(at + 1) & 0x0F, byte(at + 2) & 0x3F);
        } else if (code == 0x97) {
            length = 5; // window attributes
        } else if (code >= 0x98 && code <= 0x9F) {
            length = 7;
            const std::uint8_t parameters[6] = {byte(at + 1), byte(at + 2), byte(at + 3),
                                                byte(at + 4), byte(at + 5), byte(at + 6)};
            Define_Window(static_cast<std::uint8_t>(code - 0x98), parameters);
        } else if (code >= 0xA0) {
            // This upper set matches Latin-1, whose codes equal their UTF-16 units, so a cast is
            // enough: 0xE9 becomes U+00E9.
            Write_Character(static_cast<char16_t>(code));
        }
        // 0x00-0x07, 0x09-0x0B, 0x0F, 0x8E, 0x8F and 0x93-0x96 do nothing.
        if (at + length > size) break;
        // Reached only when the whole command lay inside the block. With 0x92 as the second of
        // three bytes, 1 + 3 is more than 3, so the loop has ended by now, after the pen was set
        // with column 0.
        at += length;
    }
    Current_Service_Number = saved_service;
}

// Gives null when no service is being run, when the service has no record, when its window number
// is 255 and when the selected slot is empty. The text and pen methods test for that first, so
// such commands have no effect.
Eia708_Window* File_Eia708::Current_Window() {
    if (Current_Service_Number >= Services.size() || !Services[Current_Service_Number]) return nullptr;
    const Eia708_Service& service = *Services[Current_Service_Number];
    return service.Current_Window < Eia708_Window_Count ? service.Windows[service.Current_Window].get() : nullptr;
}

void File_Eia708::Send_Events() {
    Send_Window_Event();
    Send_Display_Event(0);
}

// Turns window coordinates into grid coordinates by adding the anchor: row 2 of a window anchored
// at row 12 is grid row 14, the last one. Cells that fall outside the grid are dropped, so callers
// need not clip. Current_Service_Number must name an existing service.
void File_Eia708::Set_Grid_Cell(const Eia708_Window& window, std::size_t row, std::size_t column,
                                const Eia708_Cell& cell) {
    Eia708_Service& service = *Services[Current_Service_Number];
    const std::size_t y = window.Anchor_Row + row;
    const std::size_t x = window.Anchor_Column + column;
    if (y < service.Grid.size() && x < service.Grid[y].size()) service.Grid[y][x] = cell;
}

void File_Eia708::Copy_Window_To_Grid(const Eia708_Window& window) {
    for (std::size_t r = 0; r < window.Rows.size(); ++r)
        for (std::size_t c = 0; c < window.Rows[r].size(); ++c)
            Set_Grid_Cell(window, r, c, window.Rows[r][c]);
}

// Blanks only the window's area of the grid. The window keeps its own cells, so a caller that
// wants the text gone must clear them too.
void File_Eia708::Blank_Window_In_Grid(const Eia708_Window& window) {
    for (std::size_t r = 0; r < window.Rows.size(); ++r)
        for (std::size_t c = 0; c < window.Rows[r].size(); ++c)
            Set_Grid_Cell(window, r, c, Eia708_Cell());
}

void File_Eia708::Write_Character(char16_t character) {
    Eia708_Window* window = Current_Window();
    if (!window) return;
    // Set before the pen is tested, so a character that finds no free cell still counts as
    // content.
    Services[Current_Service_Number]->Content = true;
    // There is no wrap at the right edge. In a window of 4 columns the pen stands at 4 after four
    // characters, and further ones are dropped until a command moves it.
    if (window->Pen_Column >= window->Column_Count || window->Pen_Row >= window->Row_Count) return;
    Eia708_Cell& cell = window->Rows[window->Pen_Row][window->Pen_Column];
    // Only the character is replaced; the cell keeps its attribute.
    cell.Character = character;
    if (window->Visible) {
        Set_Grid_Cell(*window, window->Pen_Row, window->Pen_Column, cell);
        Send_Events();
    }
    ++window->Pen_Column;
}

void File_Eia708::Backspace() {
    Eia708_Window* window = Current_Window();
    // At column 0 nothing happens: the pen does not go back to the row above.
    if (!window || window->Pen_Column == 0 || window->Pen_Row >= window->Row_Count) return;
    // The pen stands one past the last character, possibly at Column_Count, so it must move first
    // to give a valid index.
    --window->Pen_Column;
    window->Rows[window->Pen_Row][window->Pen_Column] = Eia708_Cell();
    if (window->Visible) {
        Set_Grid_Cell(*window, window->Pen_Row, window->Pen_Column, Eia708_Cell());
        Send_Events();
    }
}

void File_Eia708::Form_Feed() {
    Eia708_Window* window = Current_Window();
    if (!window) return;
    // The cells are cleared for a hidden window too, so that old text cannot come back when it is
    // displayed later.
    for (Eia708_Row& row : window->Rows)
        std::fill(row.begin(), row.end(), Eia708_Cell());
    if (window->Visible) {
        Blank_Window_In_Grid(*window);
        Send_Events();
    }
    window->Pen_Row = 0;
    window->Pen_Column = 0;
}

void File_Eia708::Carriage_Return() {
    Eia708_Window* window = Current_Window();
    if (!window) return;
    // While a row is left below, only the pen moves. Nothing visible changes, so no event is sent,
    // and text already in the next row stays.
    if (window->Pen_Row + 1 < window->Row_Count) {
        ++window->Pen_Row;
    } else if (!window->Rows.empty()) {
        // On the last row the window scrolls: the top row goes to the bottom and is then blanked,
        // which avoids new row storage. Rows A, B, C become B, C, blank, and the pen stays on the
        // last row.
        std::rotate(window->Rows.begin(), window->Rows.begin() + 1, window->Rows.end());
        std::fill(window->Rows.back().begin(), window->Rows.back().end(), Eia708_Cell());
        if (window->Visible) {
            // Each row has changed place, so the whole window is copied, not just the new row.
            Copy_Window_To_Grid(*window);
            Send_Events();
        }
    }
    window->Pen_Column = 0;
}

void File_Eia708::Horizontal_Carriage_Return() {
    Eia708_Window* window = Current_Window();
    if (!window) return;
    if (window->Pen_Row < window->Rows.size()) {
        Eia708_Row& row = window->Rows[window->Pen_Row];
        // Cells are blanked one at a time, each with its own events, so a visible row of 32
        // columns sends 32 window and 32 display events.
        for (std::size_t c = 0; c < row.size(); ++c) {
            row[c] = Eia708_Cell();
            if (window->Visible) {
                Set_Grid_Cell(*window, window->Pen_Row, c, Eia708_Cell());
                Send_Events();
            }
        }
    }
    window->Pen_Column = 0;
}

void File_Eia708::Set_Pen_Location(std::uint8_t row, std::uint8_t column) {
    Eia708_Window* window = Current_Window();
    if (!window) return;
    // A position outside the window sends the pen to its top left corner. In a window of 2 rows,
    // row 3 with column 5 gives 0, 0; the valid column is not kept.
    if (row < window->Row_Count && column < window->Column_Count) {
        window->Pen_Row = row;
        window->Pen_Column = column;
    } else {
        window->Pen_Row = 0;
        window->Pen_Column = 0;
    }
}

// ClearWindows, DisplayWindows, HideWindows, ToggleWindows and DeleteWindows: bit k of the bitmap selects window k,
// from window 7 down to window 0.
void File_Eia708::Window_Bitmap_Command(std::uint8_t code, std::uint8_t bitmap) {
    Eia708_Service& service = *Services[Current_Service_Number];
    // ClearWindows changes the current window while it works, so the number is kept here and put
    // back after the loop.
    std::uint8_t saved = service.Current_Window;
    bool any_changed = false;
    for (int number = 7; number >= 0; --number) {
        // Bitmap 0x05 handles window 2, then window 0. Where windows displayed by one command
        // overlap, the lower number is drawn last and stays on top.
        if (!(bitmap & (1u << number))) continue;
        std::unique_ptr<Eia708_Window>& slot = service.Windows[static_cast<std::size_t>(number)];
        Eia708_Window* window = slot.get();
        bool changed = false;
        switch (code) {
        case 0x88: // ClearWindows
            // Form_Feed works on the current window, so the window to clear has to be made current
            // first.
            service.Current_Window = static_cast<std::uint8_t>(number);
            changed = window && window->Visible;
            Form_Feed();
            break;
        case 0x89: // DisplayWindows
            if (window && !window->Visible) {
                window->Visible = true;
                Copy_Window_To_Grid(*window);
                changed = true;
            }
            break;
        case 0x8A: // HideWindows
            if (window && window->Visible) {
                window->Visible = false;
                // Hiding also erases the window's text, unlike ToggleWindows: a later
                // DisplayWindows shows an empty window.
                for (Eia708_Row& row : window->Rows)
                    std::fill(row.begin(), row.end(), Eia708_Cell());
                Blank_Window_In_Grid(*window);
                changed = true;
            }
            break;
        case 0x8B: // ToggleWindows
            if (window) {
                // The cells are left alone when the window goes off, so the next toggle brings the
                // same text back.
                window->Visible = !window->Visible;
                if (window->Visible)
                    Copy_Window_To_Grid(*window);
                else
                    Blank_Window_In_Grid(*window);
                changed = true;
            }
            break;
        default: // 0x8C DeleteWindows
            if (window) {
                // A hidden window has nothing in the grid to remove, so it is deleted without an
                // event.
                if (window->Visible) {
                    for (Eia708_Row& row : window->Rows)
                        std::fill(row.begin(), row.end(), Eia708_Cell());
                    Blank_Window_In_Grid(*window);
                    changed = true;
                }
                // Frees the window; the plain pointer taken from the slot must not be used after
                // this.
                slot.reset();
                // Without this the service would go on naming the deleted window as current.
                if (saved == number) saved = 255;
            }
            break;
        }
        if (changed) {
            Send_Window_Event();
            any_changed = true;
        }
    }
    service.Current_Window = saved;
    // The display event follows the last window, so it shows the result of the whole command.
    if (any_changed) Send_Display_Event(0);
}

// DefineWindow: the window's visibility, position (relative in percent of the grid or absolute), anchor point and
// size. The grid is not repainted here.
void File_Eia708::Define_Window(std::uint8_t number, const std::uint8_t* parameters) {
    Eia708_Service& service = *Services[Current_Service_Number];
    if ((parameters[0] & 0xC0) != 0 || (parameters[4] & 0xC0) != 0 || (parameters[5] & 0xC0) != 0)
        if (Trace_Active) Trace_Parser_Info("Mark bit is wrong");
    const bool visible = (parameters[0] >> 5) & 1;
    const bool relative = (parameters[1] >> 7) & 1;
    const std::uint8_t anchor_vertical = parameters[1] & 0x7F;
    const std::uint8_t anchor_horizontal = parameters[2];
    const std::uint8_t anchor_point = parameters[3] >> 4;
    const std::uint8_t row_count_field = parameters[3] & 0x0F;
    const std::uint8_t column_count_field = parameters[4] & 0x3F;

    std::unique_ptr<Eia708_Window>& slot = service.Windows[number];
    // An existing window is reused, so defining it again keeps the text that fits the new size.
    if (!slot) slot = std::make_unique<Eia708_Window>();
    Eia708_Window& window = *slot;
    // Defining a window also selects it, so characters that follow go into it without a
    // SetCurrentWindow code.
    service.Current_Window = number;
    window.Visible = visible;

    const std::size_t width = Grid_Columns;
    std::size_t anchor_row = 0, anchor_column = 0;
    if (relative) {
        // A relative position is a percentage, rounded down: 90 gives row 13 of 15, and 50 across
        // a grid of 32 gives column 16.
        anchor_row = static_cast<std::size_t>(static_cast<float>(anchor_vertical) * 15 / 100);
        anchor_column = width * anchor_horizontal / 100;
    } else {
        anchor_row = anchor_vertical / 5;
        anchor_column = anchor_horizontal / 5;
    }
    std::size_t row_offset = 0, column_offset = 0;
    // Anchor points 0 to 8 name the window's corners, edge middles and centre, three per row from
    // the top left. The count fields hold the size less one: with a row field of 2 the window has
    // 3 rows, and the offset is 1 for the middle and 3 for the bottom.
    if (anchor_point >= 3 && anchor_point <= 5) row_offset = (row_count_field + 1) / 2;
    if (anchor_point >= 6 && anchor_point <= 8) row_offset = row_count_field + 1;
    if (anchor_point == 1 || anchor_point == 4 || anchor_point == 7) column_offset = (column_count_field + 1) / 2;
    if (anchor_point == 2 || anchor_point == 5 || anchor_point == 8) column_offset = column_count_field + 1;
    if (row_offset < anchor_row) anchor_row -= row_offset;
    if (column_offset < anchor_column) anchor_column -= column_offset;

    const std::size_t rows = std::min<std::size_t>(row_count_field + 1, Eia708_Grid_Rows);
    // Limited to the grid, so that the later subtraction from its width cannot go below 0. A field
    // of 63 asks for 64 columns and gets 32 on a grid of 32.
    const std::size_t columns = std::min<std::size_t>(column_count_field + 1, width);
    window.Row_Count = static_cast<std::uint8_t>(rows);
    window.Column_Count = static_cast<std::uint8_t>(columns);
    // Resizing keeps the cells inside the new size and adds blank ones. The rows must always match
    // Row_Count and Column_Count, since the pen is checked against the counts and then used as an
    // index.
    window.Rows.resize(rows);
    for (Eia708_Row& row : window.Rows)
        row.resize(columns);
    window.Pen_Row = 0;
    window.Pen_Column = 0;
    // Moves the window back inside the grid: 3 rows anchored at row 13 would end at 16, so the
    // anchor becomes 12.
    if (anchor_row + rows > Eia708_Grid_Rows) anchor_row = Eia708_Grid_Rows - rows;
    if (anchor_column + columns > width) anchor_column = width - columns;
    window.Anchor_Row = static_cast<std::uint8_t>(anchor_row);
    window.Anchor_Column = static_cast<std::uint8_t>(anchor_column);
}

} // namespace orbicle
