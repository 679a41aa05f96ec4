" Kivo scripts and module files.
autocmd BufRead,BufNewFile *.ki,*.kim setfiletype kivo
