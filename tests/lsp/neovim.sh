#!/usr/bin/env bash
# The README's Neovim snippet, run by Debian's neovim in headless mode against the
# built server: open a script, wait for the slip's diagnostic, ask for a hover, apply
# the quick fix and a rename, then send the other requests.
# Usage: neovim.sh path/to/kivo. Skips (77) without nvim, unless under CI.
set -euo pipefail
kivo=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim >/dev/null; then
  echo "nvim not found: run tools/install-deps.sh" >&2
  case "${CI:-}" in '' | false | 0) exit 77 ;; esac
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing of the user's set-up: an empty home and the snippet as the whole configuration.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
  XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"
{
  echo "vim.g.kivo_path = '$kivo'"
  awk '/^```lua$/ { inside = 1; next } inside && /^```$/ { exit } inside' "$here/../../README.md"
} > "$work/init.lua"
grep -q "vim.lsp.start_client" "$work/init.lua" || { echo "FAIL: no lua snippet in the README"; exit 1; }
printf "ki.variable nom = 'Lea'\nki.consol('Salut' + nom)\n" > "$work/essai.ki"
cat > "$work/check.lua" <<'LUA'
local function finish(code, text)
  io.stdout:write(text .. '\n')
  vim.cmd('cquit ' .. code)
end
local buffer = vim.api.nvim_get_current_buf()
if vim.bo[buffer].filetype ~= 'kivo' then finish(1, 'FAIL: filetype is ' .. vim.bo[buffer].filetype) end
if not vim.wait(20000, function() return #vim.diagnostic.get(buffer) > 0 end, 50) then
  finish(1, 'FAIL: no diagnostic within 20 s')
end
local diagnostic = vim.diagnostic.get(buffer)[1]
if diagnostic.lnum ~= 1 or not diagnostic.message:find('ki.console', 1, true) then
  finish(1, 'FAIL: diagnostic ' .. vim.inspect(diagnostic))
end
vim.api.nvim_win_set_cursor(0, { 1, 4 })
local answers = vim.lsp.buf_request_sync(buffer, 'textDocument/hover', vim.lsp.util.make_position_params(), 10000)
local hover
for _, answer in pairs(answers or {}) do
  if answer.result then hover = answer.result.contents.value end
end
if hover == nil or not hover:find('**ki.variable**', 1, true) then finish(1, 'FAIL: hover ' .. vim.inspect(answers)) end
-- The quick fix of the slip, as the editor applies it.
local client = vim.lsp.get_active_clients({ bufnr = buffer })[1]
local function request(method, params)
  for _, answer in pairs(vim.lsp.buf_request_sync(buffer, method, params, 10000) or {}) do
    if answer.result then return answer.result end
  end
end
local lsp_diagnostic = diagnostic.user_data and diagnostic.user_data.lsp
local params = vim.lsp.util.make_range_params()
params.range = lsp_diagnostic and lsp_diagnostic.range or params.range
params.context = { diagnostics = { lsp_diagnostic } }
local actions = request('textDocument/codeAction', params)
if actions == nil or actions[1] == nil then finish(1, 'FAIL: no quick fix ' .. vim.inspect(lsp_diagnostic)) end
vim.lsp.util.apply_workspace_edit(actions[1].edit, client.offset_encoding)
local fixed = vim.api.nvim_buf_get_lines(buffer, 1, 2, false)[1]
if fixed ~= "ki.console('Salut' + nom)" then finish(1, 'FAIL: after the fix, ' .. fixed) end
-- Renaming the variable where it is set renames where it is read, not inside the text.
vim.api.nvim_win_set_cursor(0, { 1, 13 })
local edit = request('textDocument/rename', vim.tbl_extend('force', vim.lsp.util.make_position_params(), { newName = 'prenom' }))
if edit == nil then finish(1, 'FAIL: no rename') end
vim.lsp.util.apply_workspace_edit(edit, client.offset_encoding)
local lines = table.concat(vim.api.nvim_buf_get_lines(buffer, 0, -1, false), '|')
if lines ~= "ki.variable prenom = 'Lea'|ki.console('Salut' + prenom)" then finish(1, 'FAIL: after the rename, ' .. lines) end
-- The other requests, as this client sends them: each answers something.
vim.api.nvim_buf_set_lines(buffer, 0, -1, false, { "ki.variable prenom = 'Lea'", "ki.console('Salut' + prenom)",
  '# un', '# deux', 'ki.if(1 < 2)', 'ki.alors {', "ki.input(age, 'Ton âge ? ')", 'ki.co', '}' })
local function at(line, column, extra)
  vim.api.nvim_win_set_cursor(0, { line, column })
  return vim.tbl_extend('force', vim.lsp.util.make_position_params(), extra or {})
end
local asked = {
  { 'textDocument/references', at(2, 22, { context = { includeDeclaration = true } }), function(r) return #r == 2 end },
  { 'textDocument/documentHighlight', at(1, 13), function(r) return #r == 2 and r[1].kind == 3 end },
  { 'textDocument/definition', at(2, 22), function(r) return (r.range or r[1].range).start.line == 0 end },
  { 'textDocument/signatureHelp', at(7, 15), function(r) return r.activeParameter == 1 and #r.signatures[1].parameters == 2 end },
  { 'textDocument/completion', at(8, 5), function(r) return vim.tbl_contains(vim.tbl_map(function(i) return i.label end, r.items or r), 'ki.console') end },
  { 'textDocument/foldingRange', { textDocument = vim.lsp.util.make_text_document_params() }, function(r) return #r == 2 end },
  { 'textDocument/documentSymbol', { textDocument = vim.lsp.util.make_text_document_params() }, function(r) return #r >= 1 end },
}
for _, one in ipairs(asked) do
  local result = request(one[1], one[2])
  if result == nil or not one[3](result) then finish(1, 'FAIL: ' .. one[1] .. ' ' .. vim.inspect(result)) end
end
finish(0, 'ok: diagnostic "' .. diagnostic.message .. '", hover of ki.variable, quick fix, rename, ' .. #asked .. ' other requests')
LUA
cd "$work"
timeout 60 nvim --headless -u "$work/init.lua" -c "luafile $work/check.lua" essai.ki
