; SPDX-License-Identifier: GPL-3.0-or-later
; A small node of the BBS for DOS, for the tests with a real emulator. It opens
; C:\USERS.DAT with a share mode (read/write, deny none) and keeps it open for
; its whole session, as a node does while its user is online. It reads the
; record of its user (record 1) once, then about four times a second counts a
; call in its copy, locks the record, writes the copy back and unlocks it. A
; file C:\STOP.NOW ends the session: the node closes the file and exits.
;
; Built with NASM as a .COM program: nasm -f bin -o NODE.COM DosNode.asm

        org 100h

RECORD_SIZE     equ 1781
RECORD_OFFSET   equ 1781            ; record 1
CALLS_OFFSET    equ 945             ; the Calls counter in the record

start:
        mov dx, users_name
        mov ax, 3D42h               ; open, read/write, deny none
        int 21h
        jc fail
        mov [handle], ax

        call seek_record
        mov ah, 3Fh                 ; read the user's record once
        mov bx, [handle]
        mov cx, RECORD_SIZE
        mov dx, record
        int 21h
        jc fail

update:
        mov dx, stop_name           ; asked to stop?
        mov ax, 3D40h               ; open, read only, deny none
        int 21h
        jnc stop

        inc word [record + CALLS_OFFSET]
        mov ax, 5C00h               ; lock the record (the emulator may refuse)
        call record_lock
        call seek_record
        mov ah, 40h                 ; write the copy back
        mov bx, [handle]
        mov cx, RECORD_SIZE
        mov dx, record
        int 21h
        mov ax, 5C01h               ; unlock it
        call record_lock

        call wait_ticks
        jmp update

stop:
        mov bx, ax                  ; close the stop file, then the user base
        mov ah, 3Eh
        int 21h
        mov bx, [handle]
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h

fail:
        mov ax, 4C01h
        int 21h

seek_record:
        mov ax, 4200h               ; from the start of the file
        mov bx, [handle]
        xor cx, cx
        mov dx, RECORD_OFFSET
        int 21h
        ret

wait_ticks:                         ; about 220 ms: four ticks of the BIOS clock,
        push ds                     ; halted in between, so the emulator idles
        mov ax, 40h
        mov ds, ax
        mov bx, [6Ch]
        add bx, 4
.again:
        sti
        hlt
        mov ax, [6Ch]
        sub ax, bx
        js .again
        pop ds
        ret

record_lock:                        ; ax: 5C00h lock, 5C01h unlock
        mov bx, [handle]
        xor cx, cx
        mov dx, RECORD_OFFSET
        xor si, si
        mov di, RECORD_SIZE
        int 21h
        ret

users_name      db 'C:\USERS.DAT', 0
stop_name       db 'C:\STOP.NOW', 0
handle          dw 0

        section .bss
record          resb RECORD_SIZE
