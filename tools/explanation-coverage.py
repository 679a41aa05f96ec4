# How many finding kinds of the checker have a run-time explanation. For each kind: a script
# whose LAST line holds the slip; the kind counts when --verifier reports on that line and
# --expliquer writes a 💡 line for it in the checker's words. Run in an empty folder:
#   kivo=$PWD/build/kivo tools=$PWD/tools; cd "$(mktemp -d)" && python3 "$tools/explanation-coverage.py" "$kivo"
import subprocess, sys, os
kivo = sys.argv[1]
def many(fmt, n): return [fmt % i if "%" in fmt else fmt for i in range(n)]
os.makedirs('pkgs', exist_ok=True)
open('pkgs/a.c','w').write('void kiv_package_x() {}\n')
open('pkgs/b.c','w').write('void kiv_package_x() {}\n')
open('pkgs/none.c','w').write('int main() { return 0; }\n')
open('m.kim','w').write("ki.fonction(kiv.m, 'ki.math(1 + 1)')\n")
open('commented.kim','w').write("# ki.fonction(kiv.c, 'ki.math(1 + 1)')\n")
open('longname.kim','w').write("ki.fonction(kiv.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij, 'ki.math(1 + 1)')\n")
open('longline.kim','w').write("ki.fonction(kiv.l, 'ki.console(" + "a"*1000 + ")')\n")
K = [
 ("comma between console pieces", [], "ki.console(age, 'ans')"),
 ("number in ki.console", [], "ki.console(5)"),
 ("function table full", many("ki.fonction(kiv.f%d, 'bonjour')", 100), "ki.fonction(kiv.g, 'bonjour')"),
 ("package function loaded twice", ["ki.package.charge('pkgs/a.c')"], "ki.package.charge('pkgs/b.c')"),
 ("brace after a loop", [], "ki.for(i, 1, 3) {"),
 ("brace after another command", [], "ki.math(1 + 1) {"),
 ("unknown colour", [], "ki.color.console('VERT')"),
 ("ki.if on a text", ["ki.variable ok = 'oui'"], "ki.if(ok)"),
 ("ki.variable storing an expression", [], "ki.variable x = 3 * 4"),
 ("line too long", [], "ki.console('" + "a"*1000 + "')"),
 ("'{' with ki.alors after another command", [], "ki.console('a') ki.alors {"),
 ("text between ki.alors and '{'", ["ki.if(1 < 2)"], "ki.alors x {"),
 ("text after '{'", ["ki.if(1 < 2)"], "ki.alors { ki.console('b')"),
 ("ki.alors without ki.if", [], "ki.alors {"),
 ("block already open", ["ki.if(1 < 2)", "ki.alors {"], "ki.alors {"),
 ("'}' after a command", [], "ki.console('c') }"),
 ("text after '}'", [], "} ki.console('d')"),
 ("'}' without a block", [], "}"),
 ("unknown instruction", [], "bonjour"),
 ("unknown ki. command", [], "ki.consol('x')"),
 ("not a drawing", [], "ki.draw.coeur"),
 ("longer name runs a shorter row", [], "ki.math.cub(3)"),
 ("unknown name, another row later", [], "ki.bonjour ki.console('x')"),
 ("line not starting with a command", [], "x ki.console('a')"),
 ("another row runs instead", [], "ki.fonction(kiv.f, 'ki.console(1)')"),
 ("bare ki.draw", [], "ki.draw"),
 ("block word without '{'", [], "ki.alors"),
 ("ki.variable without '='", [], "ki.variable x"),
 ("empty variable name", [], "ki.variable = 3"),
 ("double quotes in a value", [], 'ki.variable x = "a"'),
 ("closing quote missing in a value", [], "ki.variable x = 'a"),
 ("parentheses missing", [], "ki.math 1 + 2"),
 ("empty condition", [], "ki.if()"),
 ("ki.for arity", [], "ki.for(i, 1)"),
 ("ki.input arity", [], "ki.input(x)"),
 ("double quotes in a path", [], 'ki.lire.module("m.kim")'),
 ("double quotes in arguments", [], 'ki.math("1" + 2)'),
 ("double quotes in console", [], 'ki.console("a")'),
 ("empty piece between '+'", [], "ki.console('a' + + 'b')"),
 ("neither text nor variable piece", [], "ki.console('a' + 'b' c)"),
 ("ki.console() empty", [], "ki.console()"),
 ("space before the quote", [], "ki.console( 'a')"),
 ("quote missing in console", [], "ki.console('a)"),
 ("spaces around a name", [], "ki.console( age )"),
 ("empty value", [], "ki.math()"),
 ("brackets in a calculation", [], "ki.math((1 + 2))"),
 ("unknown operator", [], "ki.math(a % b)"),
 ("== in ki.if", [], "ki.if(a == b)"),
 ("empty side", [], "ki.math(1 +)"),
 ("second operation ignored", [], "ki.math(1 + 2 * 3)"),
 ("text after a number ignored", [], "ki.math(1 + 2 x)"),
 ("operand read as a name (several operators)", [], "ki.if(a + b < c * d + e)"),
 ("number in quotes", [], "ki.delai('500')"),
 ("variable name too long", [], "ki.variable abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc = 1"),
 ("variable table full", many("ki.variable v%d = 1", 100), "ki.variable w = 1"),
 ("ki.fonction arity", [], "ki.fonction(kiv.f)"),
 ("function name without kiv", [], "ki.fonction(f, 'bonjour')"),
 ("function name too long", [], "ki.fonction(kiv.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij, 'bonjour')"),
 ("function no call can reach", [], "ki.fonction(kivf, 'bonjour')"),
 ("';' cuts a body statement", [], "ki.fonction(kiv.f, 'bonjour(a;b)')"),
 ("module not found", [], "ki.lire.module('absent.kim')"),
 ("more than 20 modules", many("ki.lire.module('m.kim')", 20), "ki.lire.module('m.kim')"),
 ("module: commented definition still loaded", [], "ki.lire.module('commented.kim')"),
 ("module: function name too long", [], "ki.lire.module('longname.kim')"),
 ("module: line too long", [], "ki.lire.module('longline.kim')"),
 ("C file not found", [], "ki.package.charge('absent.c')"),
 ("no kiv_package_ function", [], "ki.package.charge('pkgs/none.c')"),
 ("call name too long", [], "kiv.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij()"),
 ("unknown variable", [], "ki.console(inconnue)"),
 ("variable read before it is set", [], "ki.console(plus_tard)\nki.variable plus_tard = 1"),
 ("unknown function", [], "kiv.inconnue()"),
 ("function defined later", [], "kiv.tard()\nki.fonction(kiv.tard, 'bonjour')"),
]
explained = 0
rows = []
for name, setup, slip in K:
    lines = setup + [slip]
    text = "\n".join(lines) + "\n"
    open('t.ki', 'w').write(text)
    slip_line = len(setup) + 1
    v = subprocess.run([kivo, '--verifier', 't.ki'], capture_output=True, text=True).stdout
    e = subprocess.run([kivo, '--expliquer', '--rapide', 't.ki'], capture_output=True, text=True, stdin=subprocess.DEVNULL).stderr
    flagged = any(l.startswith('t.ki:%d:' % slip_line) or l.split(':')[0] in ('m.kim','commented.kim','longname.kim','longline.kim','pkgs/a.c','pkgs/b.c','pkgs/none.c') for l in v.splitlines())
    said = [l for l in e.splitlines() if l.startswith('💡 t.ki:%d:' % slip_line)]
    generic = bool(said) and all('a signalé une erreur' in l for l in said)
    ok = flagged and bool(said) and not generic
    explained += ok
    rows.append((ok, flagged, generic, name, said[0][:110] if said else ''))
for ok, flagged, generic, name, said in rows:
    print(('yes ' if ok else 'gen ' if generic else ('NO  ' if flagged else 'n/a ')) + name + ('  | ' + said if said else ''))
print('kinds: %d, flagged by --verifier: %d, explained in the checker\'s words at run time: %d, by the generic fallback only: %d' % (len(K), sum(r[1] for r in rows), explained, sum(r[2] for r in rows)))
